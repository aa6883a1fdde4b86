#!/usr/bin/env bash
# Start-up of the Windows program under Wine beside a minimal Qt window built the same way
# (bench_minimal_window.exe: an empty 950x650 window that ends on its first paint), both run
# from the portable folder with the same DLLs, on one Xvfb with one warm wineserver.
# Each start is from process creation to the first paint (LAUNCHER_EXIT_ON_FIRST_PAINT).
# Usage: bench/startup/wine.sh [build-dir] [runs]   (default build/windows, 1 run after a warm-up;
#        run scripts/windows-package.sh first)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build/windows}" && pwd)
RUNS=${2:-1}
if [ "${3:-}" != "--inner" ]; then
    cmake --build "$BUILD" --target bench_minimal_window >/dev/null
    exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$0" "$BUILD" "$RUNS" --inner
fi
# shellcheck disable=SC1091
. "$BUILD/packaging/windows-package.env"
# shellcheck source=scripts/wine-env.sh
. "$ROOT/scripts/wine-env.sh" "$BUILD/bench-wine"
trap wine_stop EXIT
wine_prefix_ready
FOLDER=$BUILD/bench-wine/launcher
rm -rf "$FOLDER"
cp -r "$BUILD/dist/launcher-$VERSION-windows-x64" "$FOLDER"
cp "$BUILD/bin/bench_minimal_window.exe" "$FOLDER/"
export LAUNCHER_EXIT_ON_FIRST_PAINT=1

one() { # program -> seconds to its end
    local t0 t1
    t0=$(date +%s.%N)
    wine "$FOLDER/$1" >"$BUILD/bench-wine/$1.out" 2>&1
    t1=$(date +%s.%N)
    echo "$t1 - $t0" | bc
}
one launcher.exe >/dev/null
one bench_minimal_window.exe >/dev/null
for i in $(seq 1 "$RUNS"); do
    l=$(one launcher.exe)
    m=$(one bench_minimal_window.exe)
    printf 'run %d: launcher.exe %.3f s, minimal Qt window %.3f s, ratio %.2f\n' "$i" "$l" "$m" "$(echo "$l / $m" | bc -l)"
done
