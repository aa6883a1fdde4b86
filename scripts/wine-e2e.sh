#!/usr/bin/env bash
# The Windows program end to end: launcher.exe from the portable folder of the Windows
# build runs under Wine on a virtual X display (Xvfb, 1920x1080) and is driven as a user
# drives it by tests/wine/test_wine_e2e (a Linux program: XTEST presses, screen grabs,
# local HTTPS servers, the Linux program's pages drawn off screen as the reference).
#
# Usage: scripts/wine-e2e.sh [--portable DIR] [--driver FILE] [--out DIR] [-- DRIVER-ARGUMENTS]
#   --portable  the portable folder (default: $LAUNCHER_WINE_PORTABLE, else the one
#               scripts/windows-package.sh lays out: build/windows/dist/launcher-<version>-windows-x64)
#   --driver    the driver program (default: built as the target test_wine_e2e in
#               $LAUNCHER_E2E_BUILD, else build/default)
#   --out       where the Wine prefix and the run's files go (default: build/wine-e2e)
#   after --    QtTest arguments for the driver, e.g. "-- cataloguePage" runs only the pages
# LAUNCHER_E2E_SHOTS=folder keeps the screen grabs (every page, every window, and the
# reference pages beside them).
# Exits 77 (skipped) when Wine, Xvfb or the portable folder is missing; otherwise with
# the driver's code. Wine's output goes to files (Wine misbehaves when it writes into
# pipes): $OUT/wineboot.log, and the program's own in the driver's temporary folder.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PORTABLE=${LAUNCHER_WINE_PORTABLE:-}
if [ -z "$PORTABLE" ]; then
    # The newest folder of the packaging step, whatever the version.
    PORTABLE=$(ls -1dt "$ROOT"/build/windows/dist/launcher-*-windows-x64/ 2>/dev/null | head -n 1 || true)
    PORTABLE=${PORTABLE:-$ROOT/build/windows/dist/launcher-windows-x64}
fi
DRIVER=
OUT=$ROOT/build/wine-e2e
while [ $# -gt 0 ]; do
    case $1 in
    --portable) PORTABLE=$2; shift 2 ;;
    --driver) DRIVER=$2; shift 2 ;;
    --out) OUT=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "wine-e2e: unknown argument $1" >&2; exit 2 ;;
    esac
done

for tool in wine wineserver wineboot Xvfb; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "wine-e2e: $tool is not installed (scripts/setup.sh installs it); skipped"
        exit 77
    fi
done
if [ ! -f "$PORTABLE/launcher.exe" ]; then
    echo "wine-e2e: no launcher.exe in $PORTABLE (build the Windows program and its portable folder first); skipped"
    exit 77
fi
PORTABLE=$(cd "$PORTABLE" && pwd)
if [ -n "$DRIVER" ]; then
    DRIVER=$(cd "$(dirname "$DRIVER")" && pwd)/$(basename "$DRIVER")
fi

if [ -z "$DRIVER" ]; then
    BUILD=${LAUNCHER_E2E_BUILD:-$ROOT/build/default}
    if [ ! -f "$BUILD/CMakeCache.txt" ]; then
        cmake --preset default -B "$BUILD" >/dev/null
    fi
    cmake --build "$BUILD" --target test_wine_e2e
    DRIVER=$BUILD/bin/test_wine_e2e
fi

mkdir -p "$OUT/home"
OUT=$(cd "$OUT" && pwd)
# Nothing of the run lands in the real user's folders (Wine links the profile's folders
# to $HOME when it makes the prefix).
export HOME="$OUT/home"
unset QT_QPA_PLATFORM
export LAUNCHER_WINE_PORTABLE="$PORTABLE"
# The packages beside the portable folder, and the next version's (scripts/windows-ci.sh builds
# them with a higher version into build/windows-next) for the update of the whole program.
export LAUNCHER_WINE_DIST=${LAUNCHER_WINE_DIST:-$(dirname "$PORTABLE")}
if [ -z "${LAUNCHER_WINE_NEXT_DIST:-}" ] && [ -d "$ROOT/build/windows-next/dist" ]; then
    export LAUNCHER_WINE_NEXT_DIST=$ROOT/build/windows-next/dist
fi
# The shared Wine set-up: a 64-bit prefix in a Chinese locale (code page 936 is the ANSI
# code page: the switch file and the update script are GBK), the Windows font names mapped
# to the machine's CJK face, no Mono or Gecko prompts, unmanaged windows.
# shellcheck source=wine-env.sh
. "$ROOT/scripts/wine-env.sh" "$OUT"

# An X server of the run's own, of the size the reference pages are laid out for.
XVFB_PID=
cleanup() {
    wine_stop
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
}
trap cleanup EXIT
for n in $(seq 71 130); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        sleep 0.1
    done
    if kill -0 "$XVFB_PID" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
        export DISPLAY=":$n"
        break
    fi
    XVFB_PID=
done
if [ -z "${DISPLAY:-}" ] || [ -z "$XVFB_PID" ]; then
    echo "wine-e2e: no X server could be started" >&2
    exit 1
fi

# The prefix is made once and kept (about 10-25 s); the driver clears what a run leaves
# in it.
wine_prefix_ready
# Wine links the user's Desktop and Downloads to $HOME; the program must write into
# folders of the prefix that the driver can check and clear.
for folder in Desktop Downloads Documents Music Pictures Videos; do
    link="$WINEPREFIX/drive_c/users/$(id -un)/$folder"
    if [ -L "$link" ]; then
        rm "$link"
        mkdir -p "$link"
    fi
done

echo "wine-e2e: $PORTABLE/launcher.exe under Wine on $DISPLAY"
START=$(date +%s)
set +e
timeout 1500 "$DRIVER" -o "$OUT/test_wine_e2e.txt,txt" -o -,txt "$@"
rc=$?
set -e
echo "wine-e2e: finished in $(($(date +%s) - START)) s with code $rc"
exit $rc
