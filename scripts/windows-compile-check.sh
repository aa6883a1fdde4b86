#!/usr/bin/env bash
# Builds every target of the Windows program with the "windows" preset (MinGW-w64 against the
# Qt for MinGW-w64 prefix, see scripts/windows-prefix.sh): the program, its tools and modules,
# the Windows tests and the benchmark windows. A change that breaks the Windows build fails here.
# Usage: scripts/windows-compile-check.sh [build-dir]   (default: build/windows)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build/windows}
cd "$ROOT"
# Let every clone of the project share one compiler cache.
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
if [ ! -f "$BUILD/build.ninja" ]; then
    cmake --preset windows -B "$BUILD" >/dev/null
fi
cmake --build "$BUILD" -j "$(nproc)"
echo "windows-compile-check: every Windows target built in $BUILD"
