#!/usr/bin/env bash
# Prints the folder of the Qt for MinGW-w64 prefix the Windows build links against (the folder
# holding toolchain.cmake).
#   - LAUNCHER_WIN_PREFIX set: that folder, checked.
#   - otherwise: the archive ../shared/win-toolchain/qt6-mingw64.tar.xz beside the clone
#     (or the one LAUNCHER_WIN_ARCHIVE names) unpacked once into build/win-prefix; it is
#     unpacked again only when the archive changes.
# A clone without the archive builds the prefix with scripts/build-windows-prefix.sh and sets
# LAUNCHER_WIN_PREFIX to its result.
# Usage: scripts/windows-prefix.sh   (messages go to stderr, the folder to stdout)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)

check() {
    if [ ! -f "$1/toolchain.cmake" ] || [ ! -f "$1/bin/Qt6Core.dll" ]; then
        echo "windows-prefix: $1 is not a Qt for MinGW-w64 prefix (no toolchain.cmake or bin/Qt6Core.dll)" >&2
        exit 1
    fi
}

if [ -n "${LAUNCHER_WIN_PREFIX:-}" ]; then
    check "$LAUNCHER_WIN_PREFIX"
    cd "$LAUNCHER_WIN_PREFIX" && pwd
    exit 0
fi

ARCHIVE=${LAUNCHER_WIN_ARCHIVE:-$ROOT/../shared/win-toolchain/qt6-mingw64.tar.xz}
if [ ! -f "$ARCHIVE" ]; then
    cat >&2 <<MSG
windows-prefix: no Qt for MinGW-w64 prefix. Either
  - set LAUNCHER_WIN_PREFIX to an unpacked prefix (the folder holding toolchain.cmake),
  - put qt6-mingw64.tar.xz at $ARCHIVE (or name it in LAUNCHER_WIN_ARCHIVE), or
  - build one from Debian's source packages: scripts/build-windows-prefix.sh (about an hour).
MSG
    exit 1
fi

DEST=$ROOT/build/win-prefix
PREFIX=$DEST/x86_64-w64-mingw32
# The archive's size and time stand for its content: a changed archive is unpacked again,
# an unchanged one costs nothing.
STAMP="$(stat -c '%s %Y' "$ARCHIVE") $(cd "$(dirname "$ARCHIVE")" && pwd)/$(basename "$ARCHIVE")"
if [ -f "$DEST/.stamp" ] && [ "$(cat "$DEST/.stamp")" = "$STAMP" ] && [ -f "$PREFIX/toolchain.cmake" ]; then
    echo "$PREFIX"
    exit 0
fi
echo "windows-prefix: unpacking $(basename "$ARCHIVE") into $DEST" >&2
rm -rf "$DEST.tmp"
mkdir -p "$DEST.tmp"
tar -C "$DEST.tmp" -xJf "$ARCHIVE"
rm -rf "$DEST"
mv "$DEST.tmp" "$DEST"
check "$PREFIX"
echo "$STAMP" >"$DEST/.stamp"
echo "$PREFIX"
