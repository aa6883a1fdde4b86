#!/usr/bin/env bash
# Builds the Windows program (the "windows" preset) and packs it:
#   <build>/dist/launcher-<version>-windows-x64/        the folder a user runs it from
#   <build>/dist/launcher-<version>-windows-x64.zip     that folder zipped (portable build)
#   <build>/dist/launcher-<version>-setup.exe           the per-user NSIS installer
# The folder is what the install rules name (packaging/windows/windows-mingw.cmake); before
# packing, every DLL each file imports is checked to be in the folder or part of Windows, and
# every DLL in the folder to be imported by something, so it holds exactly what is needed.
# The folder also holds launcher-files.txt, the list of its files: a copy unpacked from the
# zip finds its own files by it when it updates (and knows it is such a copy).
# Usage: scripts/windows-package.sh [build-dir]    (default: build/windows)
#   LAUNCHER_VERSION=1.0.2 stamps that version (kept in the build folder until given again),
#   so that one tree builds both sides of an update.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath -m "${1:-$ROOT/build/windows}")
cd "$ROOT"
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1

if [ ! -f "$BUILD/build.ninja" ]; then
    cmake --preset windows -B "$BUILD" ${LAUNCHER_VERSION:+"-DLAUNCHER_VERSION=$LAUNCHER_VERSION"} >/dev/null
elif [ -n "${LAUNCHER_VERSION:-}" ]; then
    cmake -B "$BUILD" "-DLAUNCHER_VERSION=$LAUNCHER_VERSION" >/dev/null
fi
TARGETS=(launcher launcher-get launcher-publish launcher-update launcher_net launcher_sound)
cmake --build "$BUILD" -j "$(nproc)" --target "${TARGETS[@]}"

# shellcheck disable=SC1091
. "$BUILD/packaging/windows-package.env"
NAME=launcher-$VERSION-windows-x64
DIST=$BUILD/dist
FOLDER=$DIST/$NAME
rm -rf "$FOLDER"
mkdir -p "$DIST"
cmake --install "$BUILD" --prefix "$FOLDER" >/dev/null
STRIP=x86_64-w64-mingw32-strip
# Copies from the prefix carry their debug information; the user's folder does not need it.
find "$FOLDER" \( -name '*.exe' -o -name '*.dll' \) -exec "$STRIP" --strip-unneeded {} +

# Imports: every DLL a file names is beside it or one of Windows' own.
SYSTEM_DLLS=(advapi32 authz bcrypt comctl32 comdlg32 crypt32 d2d1 d3d9 d3d11 dnsapi dwmapi dwrite dxgi
    gdi32 imm32 iphlpapi kernel32 mpr msvcrt netapi32 normaliz ntdll ole32 oleaut32 secur32 setupapi
    shcore shell32 shlwapi user32 userenv uxtheme version winmm wldap32 ws2_32 wtsapi32)
declare -A system=()
for d in "${SYSTEM_DLLS[@]}"; do system[$d.dll]=1; done
missing=0
declare -A used=()
while IFS= read -r -d '' file; do
    while read -r dll; do
        lower=${dll,,}
        used[$lower]=1
        if [ -n "${system[$lower]:-}" ] || [[ $lower == api-ms-win-* ]]; then continue; fi
        if [ ! -f "$FOLDER/$dll" ]; then
            echo "windows-package: ${file#"$FOLDER"/} needs $dll, which is not in the folder" >&2
            missing=1
        fi
    done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done < <(find "$FOLDER" \( -name '*.exe' -o -name '*.dll' \) -print0)
for dll in "$FOLDER"/*.dll; do
    base=$(basename "$dll")
    # The program's modules are loaded by name, not imported.
    [[ $base == launcher_*.dll ]] && continue
    if [ -z "${used[${base,,}]:-}" ]; then
        echo "windows-package: $base is in the folder but nothing imports it" >&2
        missing=1
    fi
done
[ "$missing" = 0 ] || exit 1

# The folder's own list of files (itself included), in the folder.
LISTED=launcher-files.txt
(cd "$FOLDER" && { find . -type f ! -name "$LISTED" | sed 's|^\./||'; echo "$LISTED"; } | LC_ALL=C sort) >"$DIST/$LISTED"
mv "$DIST/$LISTED" "$FOLDER/$LISTED"

# The portable build.
rm -f "$DIST/$NAME.zip"
(cd "$DIST" && zip -qr -9 -X "$NAME.zip" "$NAME")

# The installer. The uninstaller removes exactly what was installed: the list is made from
# the folder, files first, then the folders deepest first.
LIST=$DIST/uninstall-files.nsh
{
    (cd "$FOLDER" && find . -type f | sort) | while read -r f; do
        f=${f#./}
        printf 'Delete "$INSTDIR\\%s"\n' "${f//\//\\}"
    done
    (cd "$FOLDER" && find . -mindepth 1 -type d | sort -r) | while read -r d; do
        d=${d#./}
        printf 'RMDir "$INSTDIR\\%s"\n' "${d//\//\\}"
    done
} >"$LIST"
SETUP=$DIST/launcher-$VERSION-setup.exe
makensis -V2 -INPUTCHARSET UTF8 \
    "-DVERSION=$VERSION" "-DDISPLAY_NAME=$DISPLAY_NAME" "-DPUBLISHER=$PUBLISHER" \
    "-DICON=$ICON" "-DSOURCE_DIR=$FOLDER" "-DOUT_FILE=$SETUP" "-DUNINSTALL_LIST=$LIST" \
    "-DINSTALLED_MARKER=setup-installed.txt" \
    "$ROOT/packaging/windows/installer.nsi"

echo "windows-package: $FOLDER"
ls -l "$DIST/$NAME.zip" "$SETUP" | awk '{print "windows-package: " $5 " bytes  " $NF}'

# ---------------------------------------------------------------------------------------
# The package manager's manifests of this release's installer (version, installer and a
# zh-CN default locale), for a submission to the community repository or a publisher's
# own catalogue feed (`launcher-publish import-winget` reads them back). Written to
# <build>/dist/winget/manifests/...; LAUNCHER_RELEASE_URL names where the setup is
# published.
PUBLISHER="$PUBLISHER" DISPLAY_NAME="$DISPLAY_NAME" \
    "$ROOT/packaging/windows/winget-manifests.sh" "$VERSION" "$SETUP" "$DIST/winget" |
    sed 's/^/windows-package: manifests in /'
