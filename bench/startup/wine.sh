#!/usr/bin/env bash
# Start-up of the Windows program under Wine beside the content window built the same way
# (bench_page_window.exe: the launcher's first frame and nothing else: the captions in the
# same CJK font and the first catalogue page's tiles drawn by the launcher's own code), and,
# for scale, the empty minimal Qt window (bench_minimal_window.exe). All three run from the
# portable folder with the same DLLs, on one Xvfb with one warm wineserver, in turn, each from
# process creation to its first paint (LAUNCHER_EXIT_ON_FIRST_PAINT for the launcher).
#
# With PROFILE=1 one more start of each runs with Wine's load trace (+timestamp,+loaddll) and
# the script prints where the time goes: until the first DLL of the program's own set, the
# DLLs (with Qt's plugins and the program's modules), and from the last load to the end.
#
# Usage: bench/startup/wine.sh [build-dir] [runs]   (default build/windows, 7 runs after a
#        warm-up; run scripts/windows-package.sh first)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build/windows}" && pwd)
RUNS=${2:-7}
if [ "${3:-}" != "--inner" ]; then
    cmake --build "$BUILD" --target bench_minimal_window bench_page_window >/dev/null
    exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$0" "$BUILD" "$RUNS" --inner
fi
# shellcheck disable=SC1091
. "$BUILD/packaging/windows-package.env"
# shellcheck source=scripts/wine-env.sh
. "$ROOT/scripts/wine-env.sh" "$BUILD/bench-wine"
trap wine_stop EXIT
wine_prefix_ready
OUT=$BUILD/bench-wine
FOLDER=$OUT/launcher
rm -rf "$FOLDER"
cp -r "$BUILD/dist/launcher-$VERSION-windows-x64" "$FOLDER"
cp "$BUILD/bin/bench_minimal_window.exe" "$BUILD/bin/bench_page_window.exe" "$FOLDER/"
export LAUNCHER_EXIT_ON_FIRST_PAINT=1

one() { # program -> seconds to its end
    local t0 t1
    t0=$(date +%s.%N)
    wine "$FOLDER/$1" >"$OUT/$1.out" 2>&1
    t1=$(date +%s.%N)
    echo "$t1 - $t0" | bc
}
PROGRAMS=(launcher.exe bench_page_window.exe bench_minimal_window.exe)
for p in "${PROGRAMS[@]}"; do one "$p" >/dev/null; done
declare -A times=()
for i in $(seq 1 "$RUNS"); do
    for p in "${PROGRAMS[@]}"; do times[$p]+="$(one "$p") "; done
done
python3 - "$RUNS" "${times[launcher.exe]}" "${times[bench_page_window.exe]}" "${times[bench_minimal_window.exe]}" <<'EOF'
import statistics, sys
runs = int(sys.argv[1])
l, c, m = ([float(x) for x in a.split()] for a in sys.argv[2:5])
for i in range(runs):
    print(f"run {i + 1}: launcher.exe {l[i]:.3f} s, content window {c[i]:.3f} s, minimal window {m[i]:.3f} s, "
          f"ratio to content {l[i] / c[i]:.3f}")
ratios = [a / b for a, b in zip(l, c)]
def spread(v): return f"median {statistics.median(v):.3f} (min {min(v):.3f}, max {max(v):.3f})"
print(f"launcher.exe     {spread(l)} s")
print(f"content window   {spread(c)} s")
print(f"minimal window   {spread(m)} s")
print(f"ratio launcher/content: {spread(ratios)}")
EOF

if [ "${PROFILE:-0}" = 1 ]; then
    for p in launcher.exe bench_page_window.exe; do
        WINEDEBUG=+timestamp,+loaddll wine "$FOLDER/$p" >"$OUT/$p.trace" 2>&1 || true
        python3 - "$p" "$OUT/$p.trace" <<'EOF'
import re, sys
name, path = sys.argv[1], sys.argv[2]
stamps = []
for line in open(path, errors="replace"):
    m = re.match(r"\s*(\d+\.\d+):.*Loaded L\"([^\"]+)\"", line)
    if m:
        stamps.append((float(m.group(1)), m.group(2).split("\\")[-1]))
if not stamps:
    print(f"{name}: no load trace"); sys.exit()
t0 = stamps[0][0]
ours = [s for s in stamps if "launcher" in s[1].lower() or s[1].lower().startswith(("qt6", "lib", "q"))]
plugins = [s for s in stamps if s[1].lower().startswith("q") and not s[1].lower().startswith("qt6")]
modules = [s for s in stamps if s[1].lower().startswith("launcher_")]
print(f"{name}: {len(stamps)} DLLs loaded, the first of its own set at +{(ours[0][0] - t0) if ours else 0:.3f} s, "
      f"the last DLL at +{stamps[-1][0] - t0:.3f} s")
print(f"  Qt plugins: " + ", ".join(f"{n} at +{t - t0:.3f} s" for t, n in plugins))
print(f"  program modules: " + (", ".join(f"{n} at +{t - t0:.3f} s" for t, n in modules) or "none"))
EOF
    done
fi
