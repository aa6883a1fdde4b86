#!/usr/bin/env bash
# Builds the Debian package: an optimised build installed under /usr, packed by CPack
# with its library dependencies computed from the binaries (dpkg-shlibdeps).
# Usage: scripts/package.sh [build-dir]   (default: build/package)
# Prints the package's path on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT="${1:-build/package}"
scripts/setup.sh >&2
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$OUT" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr \
    -DLAUNCHER_BUILD_TESTS=OFF \
    -DLAUNCHER_PACKAGED=ON \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >&2
# Only what the package holds (no benchmarks).
TARGETS=(launcher launcher-get launcher_net launcher_sound launcher_package_files)
if grep -q '^launcher_web:' <(cmake --build "$OUT" --target help 2>/dev/null | sed 's/ .*//'); then
    TARGETS+=(launcher_web)
fi
cmake --build "$OUT" -j "$(nproc)" --target "${TARGETS[@]}" >&2
rm -rf "$OUT/dist"
(cd "$OUT" && cpack -G DEB --config CPackConfig.cmake >&2)
DEB=$(ls "$OUT"/dist/launcher_*.deb)
echo "$DEB"
