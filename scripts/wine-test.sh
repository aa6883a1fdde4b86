#!/usr/bin/env bash
# Cross-builds the Windows adapter tests with mingw-w64 and runs them under Wine on a
# virtual X display. Usage: scripts/wine-test.sh [build-dir]   (default: build/wine)
# Exits non-zero when the build or a test fails. Wine's own output goes to files in
# the build folder (Wine misbehaves when it writes into pipes).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$(mkdir -p "${1:-$ROOT/build/wine}" && cd "${1:-$ROOT/build/wine}" && pwd)

export WINEPREFIX="$OUT/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko download prompts; no host browser started from inside a test.
export WINEDLLOVERRIDES="mscoree,mshtml=;winebrowser.exe=d"
# Code page 936 must be Wine's ANSI code page.
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8

if [ "${2:-}" = "--inner" ]; then
    trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
    mkdir -p "$WINEPREFIX"
    wineserver -p
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i >"$OUT/wineboot.log" 2>&1
    fi
    # Without a window manager Wine waits two seconds for every managed window that
    # hides; unmanaged windows need no manager at all.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$OUT/wineboot.log" 2>&1
    # Windows paths of this machine's folders (a Unix path is no absolute path for the
    # test program: it would write its report below the current folder).
    FIXTURES="Z:${ROOT//\//\\}\\tests\\fixtures"
    set +e
    LAUNCHER_TEST_FIXTURES_WIN="$FIXTURES" timeout 600 wine "$OUT/bin/test_winsystem.exe" \
        --gtest_output="xml:Z:${OUT//\//\\}\\test_winsystem.xml" >"$OUT/test_winsystem.out" 2>"$OUT/test_winsystem.err"
    rc=$?
    set -e
    cat "$OUT/test_winsystem.out"
    exit $rc
fi

CXX=x86_64-w64-mingw32-g++-posix
if command -v ccache >/dev/null 2>&1; then CXX="ccache $CXX"; fi
GTEST=/usr/src/googletest/googletest
FLAGS=(-std=c++20 -O1 -finput-charset=UTF-8 -fexec-charset=UTF-8 -DWIN32_LEAN_AND_MEAN -DNOMINMAX)
STRICT=(-Wall -Wextra -Wpedantic -Werror)
mkdir -p "$OUT/obj" "$OUT/bin"

echo "wine-test: building the Windows tests in $OUT"
if [ ! -f "$OUT/obj/gtest-all.o" ]; then
    $CXX "${FLAGS[@]}" -I"$GTEST" -I"$GTEST/include" -c "$GTEST/src/gtest-all.cc" -o "$OUT/obj/gtest-all.o"
    $CXX "${FLAGS[@]}" -I"$GTEST/include" -c "$GTEST/src/gtest_main.cc" -o "$OUT/obj/gtest_main.o"
fi
$CXX "${FLAGS[@]}" "${STRICT[@]}" -I"$ROOT/src" -c "$ROOT/src/platform/win/winsystem.cpp" -o "$OUT/obj/winsystem.o"
$CXX "${FLAGS[@]}" "${STRICT[@]}" -I"$ROOT/src" -c "$ROOT/src/platform/win/uninstallentries.cpp" \
    -o "$OUT/obj/uninstallentries.o"
$CXX "${FLAGS[@]}" "${STRICT[@]}" -I"$ROOT/src" -c "$ROOT/src/update/selfreplace.cpp" -o "$OUT/obj/selfreplace.o"
$CXX "${FLAGS[@]}" "${STRICT[@]}" -I"$ROOT/src" -I"$GTEST/include" \
    -c "$ROOT/tests/platform/win/test_winsystem.cpp" -o "$OUT/obj/test_winsystem.o"
$CXX "${FLAGS[@]}" "${STRICT[@]}" -I"$ROOT/src" -I"$GTEST/include" \
    -c "$ROOT/tests/platform/win/test_uninstallentries.cpp" -o "$OUT/obj/test_uninstallentries.o"
$CXX -static -o "$OUT/bin/test_winsystem.exe" "$OUT/obj/test_winsystem.o" "$OUT/obj/winsystem.o" \
    "$OUT/obj/test_uninstallentries.o" "$OUT/obj/uninstallentries.o" "$OUT/obj/selfreplace.o" \
    "$OUT/obj/gtest-all.o" "$OUT/obj/gtest_main.o" -luser32 -lshell32 -ladvapi32 -lole32 -luuid
$CXX "${FLAGS[@]}" "${STRICT[@]}" -static -mwindows -o "$OUT/bin/marker.exe" "$ROOT/tests/platform/win/marker.cpp"

echo "wine-test: running under Wine"
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$OUT" --inner
