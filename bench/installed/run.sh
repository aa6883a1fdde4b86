#!/bin/sh
# Times the reading of 300 uninstall entries.
#   bench/installed/run.sh [entries] [runs]          through the registry store (Linux), in build/default
#   bench/installed/run.sh --wine [entries] [runs]   the Win32 reader against Wine's registry: the
#       three uninstall keys read at once by readInstalledPrograms() and one after another, in turn
# Under Wine the times follow the machine's load (every registry call waits for the one wineserver
# process), so the load at the start is printed with them.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${1:-}" = "--wine" ]; then
    shift
    out="$root/build/bench-installed-wine"
    mkdir -p "$out"
    CXX=x86_64-w64-mingw32-g++-posix
    if command -v ccache >/dev/null 2>&1; then CXX="ccache $CXX"; fi
    $CXX -std=c++20 -O2 -finput-charset=UTF-8 -DWIN32_LEAN_AND_MEAN -DNOMINMAX -Wall -Wextra -Werror \
        -I"$root/src" -static -o "$out/bench_installed_read_win.exe" \
        "$root/bench/installed/uninstallread_win.cpp" "$root/src/platform/win/uninstallentries.cpp" -ladvapi32
    export WINEPREFIX="$out/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i >"$out/wineboot.log" 2>&1
    fi
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    wine "$out/bench_installed_read_win.exe" "$@" >"$out/result.txt" 2>"$out/wine.err" || {
        cat "$out/result.txt" "$out/wine.err"
        exit 1
    }
    wineserver -k >/dev/null 2>&1 || true
    echo "load average at the start: $load"
    cat "$out/result.txt"
    exit 0
fi
build="$root/build/default"
cmake --build "$build" --target bench_installed_read
"$build/bin/bench_installed_read" "$@"
