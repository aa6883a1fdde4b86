#!/usr/bin/env bash
# Builds the Qt for MinGW-w64 prefix the Windows program links against, from Debian 12's own
# source packages with Debian's MinGW-w64 cross compiler (posix threads):
#   Qt 6.4.2 base (Core, Gui, Widgets, Network with Schannel, Concurrent, Test, Xml; the
#   qwindows platform plugin, Windows styles, image formats; no OpenGL, SQL, D-Bus, print
#   support, ICU), libcurl (Schannel TLS: the Windows certificate store) and libsodium (static),
#   plus the MinGW runtime DLLs and a toolchain.cmake at the prefix's root.
# The result is what the "windows" preset needs: point LAUNCHER_WIN_PREFIX at it.
#
# Usage: scripts/build-windows-prefix.sh [--fetch-only] [WORKDIR]
#   WORKDIR  default build/win-prefix-src; the prefix is WORKDIR/x86_64-w64-mingw32
#   --fetch-only  installs the build tools and downloads the sources, builds nothing
# About an hour on two cores (Qt is most of it); each part is skipped when already built.
# Needs root (or sudo) for apt-get, and deb-src entries (added for Debian's own mirrors when
# missing).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
FETCH_ONLY=0
if [ "${1:-}" = "--fetch-only" ]; then FETCH_ONLY=1; shift; fi
WORK=$(mkdir -p "${1:-$ROOT/build/win-prefix-src}" && cd "${1:-$ROOT/build/win-prefix-src}" && pwd)
PREFIX=$WORK/x86_64-w64-mingw32
JOBS=$(nproc)
HOST=x86_64-w64-mingw32
CC=$HOST-gcc-posix
CXX=$HOST-g++-posix
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
log() { echo "build-windows-prefix: $*" >&2; }

# The source packages, pinned to what the prefix is known to work with (Debian 12).
QT_SOURCE="qt6-base=6.4.2+dfsg-10"
SOURCES=("$QT_SOURCE" curl libsodium)
TOOLS=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools
    cmake ninja-build dpkg-dev xz-utils autoconf automake libtool make)

missing=()
for p in "${TOOLS[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    log "installing ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    log "adding deb-src entries beside the machine's Debian entries"
    sed -n '/^Types: deb$/,/^$/p' /etc/apt/sources.list.d/debian.sources | sed 's/^Types: deb$/Types: deb-src/' |
        $SUDO tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
    $SUDO apt-get update -qq
fi

mkdir -p "$WORK/src" "$PREFIX"
cd "$WORK/src"
if ! ls qt6-base_6.4.2+dfsg.orig.tar.xz curl_*.orig.tar.* libsodium_*.orig.tar.* >/dev/null 2>&1; then
    log "downloading ${SOURCES[*]}"
    apt-get source --download-only "${SOURCES[@]}" >/dev/null
fi
[ "$FETCH_ONLY" = 0 ] || { log "sources in $WORK/src"; exit 0; }

cat >"$PREFIX/toolchain.cmake" <<CMAKE
# CMake toolchain of the launcher's Windows build: Debian's MinGW-w64 (posix threads), with this
# prefix (Qt, libcurl, libsodium) searched for libraries and packages wherever it is unpacked.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $CC)
set(CMAKE_CXX_COMPILER $CXX)
set(CMAKE_RC_COMPILER $HOST-windres)
get_filename_component(_launcher_win_prefix "\${CMAKE_CURRENT_LIST_DIR}" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/$HOST "\${_launcher_win_prefix}")
list(APPEND CMAKE_PREFIX_PATH "\${_launcher_win_prefix}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Qt's build tools (moc, rcc, uic) come from the machine's own Qt of the same version.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake CACHE PATH "")
CMAKE

unpack() { # archive name pattern, folder
    local archive
    archive=$(find . -maxdepth 1 -name "$1" | sort | head -n1)
    rm -rf "$2" && mkdir "$2"
    tar -xf "$archive" -C "$2" --strip-components=1
}

if [ ! -f "$PREFIX/lib/libsodium.a" ]; then
    log "libsodium"
    unpack 'libsodium_*.orig.tar.*' libsodium
    (cd libsodium && { [ -x configure ] || ./autogen.sh -s; } &&
        ./configure -q --host=$HOST --prefix="$PREFIX" --disable-shared --enable-static CC=$CC &&
        make -s -j"$JOBS" && make -s install) >"$WORK/libsodium.log" 2>&1
fi

if [ ! -f "$PREFIX/bin/libcurl-4.dll" ]; then
    log "libcurl"
    unpack 'curl_*.orig.tar.*' curl
    (cd curl && ./configure -q --host=$HOST --prefix="$PREFIX" CC=$CC \
        --with-schannel --without-openssl --without-zlib --without-brotli --without-zstd \
        --without-libpsl --without-libidn2 --without-nghttp2 --disable-ldap --disable-ldaps \
        --disable-rtsp --disable-dict --disable-telnet --disable-tftp --disable-pop3 --disable-imap \
        --disable-smtp --disable-gopher --disable-mqtt --disable-manual --disable-docs \
        --enable-shared --disable-static &&
        make -s -j"$JOBS" && make -s install) >"$WORK/curl.log" 2>&1
fi

if [ ! -f "$PREFIX/bin/Qt6Widgets.dll" ]; then
    log "Qt base (most of the hour; log: $WORK/qtbase.log)"
    unpack 'qt6-base_6.4.2+dfsg.orig.tar.xz' qtbase
    # Qt 6.4.2's Windows platform plugin reaches for the dynamic-GL loader even without OpenGL.
    sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
        qtbase/src/plugins/platforms/windows/qwindowswindow.cpp
    {
        cmake -S qtbase -B qtbase-build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PREFIX/toolchain.cmake" \
            -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
            -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
            -DFEATURE_sql=OFF -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
            -DFEATURE_openssl=OFF -DFEATURE_schannel=ON -DFEATURE_icu=OFF -DFEATURE_tabletevent=OFF \
            -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF \
            -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
            -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_md4c=OFF
        cmake --build qtbase-build --parallel "$JOBS"
        cmake --install qtbase-build
    } >"$WORK/qtbase.log" 2>&1
fi

# The MinGW runtime the programs need beside them.
for f in libstdc++-6.dll libgcc_s_seh-1.dll; do
    cp -f "$($CXX -print-file-name=$f)" "$PREFIX/bin/"
done
cp -f "/usr/$HOST/lib/libwinpthread-1.dll" "$PREFIX/bin/"

log "done: LAUNCHER_WIN_PREFIX=$PREFIX"
echo "$PREFIX"
