#!/usr/bin/env bash
# Compiles the Windows-only sources that use Qt with mingw-w64 against the Qt headers,
# so that a change that breaks the Windows build is seen on Linux. The Win32 half that
# needs no Qt is built and run under Wine by scripts/wine-test.sh; these files cannot
# be linked here (no Qt for Windows on this system), only compiled.
# Usage: scripts/windows-compile-check.sh [build-dir]   (default: build/windows-check)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$(mkdir -p "${1:-$ROOT/build/windows-check}" && cd "${1:-$ROOT/build/windows-check}" && pwd)
QT=$(pkg-config --variable=includedir Qt6Core)
CXX=x86_64-w64-mingw32-g++-posix
if command -v ccache >/dev/null 2>&1; then CXX="ccache $CXX"; fi
FLAGS=(-std=c++20 -O1 -finput-charset=UTF-8 -fexec-charset=UTF-8 -Wall -Wextra -Wpedantic -Werror
    -DUNICODE -D_UNICODE -I"$ROOT/src"
    -isystem "$QT" -isystem "$QT/QtCore" -isystem "$QT/QtGui" -isystem "$QT/QtWidgets")

cd "$ROOT"
mapfile -t files < <(git ls-files 'src/**/*_win.cpp' 'src/**/*_windows.cpp' 'src/platform/win/*.cpp' | sort -u)
for f in "${files[@]}"; do
    obj="$OUT/$(echo "$f" | tr '/' '_').o"
    $CXX "${FLAGS[@]}" -c "$f" -o "$obj"
done
echo "windows-compile-check: ${#files[@]} files compiled for Windows"
