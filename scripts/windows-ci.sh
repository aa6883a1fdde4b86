#!/usr/bin/env bash
# The Windows leg of CI, on Linux: the Windows program built with MinGW-w64, its tests run under
# Wine, the portable zip and the installer made and proven under Wine, then the end-to-end suite
# on the portable folder. Prints how long each step took.
# Usage: scripts/windows-ci.sh [build-dir]   (default: build/windows)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build/windows}
cd "$ROOT"
start=$SECONDS
step() {
    local name=$1 t=$SECONDS rc=0
    shift
    "$@" || rc=$?
    echo "windows-ci: $name took $((SECONDS - t)) s"
    return $rc
}
step "build" scripts/windows-compile-check.sh "$BUILD" || exit 1
step "tests under Wine" scripts/wine-ctest.sh "$BUILD" -L windows --output-on-failure || exit 1
step "packages" scripts/windows-package.sh "$BUILD" || exit 1
step "packages under Wine" scripts/wine-package-check.sh "$BUILD" || exit 1
# The same tree as the next version (patch number + 1), for the end-to-end update of the
# installed and the unpacked program from this version to that one.
# shellcheck disable=SC1091
. "$BUILD/packaging/windows-package.env"
IFS=. read -r major minor patch _ <<<"$VERSION"
NEXT="$major.$minor.$((${patch:-0} + 1))"
step "packages of $NEXT" env LAUNCHER_VERSION="$NEXT" scripts/windows-package.sh "$BUILD-next" || exit 1
export LAUNCHER_WINE_DIST="$BUILD/dist" LAUNCHER_WINE_NEXT_DIST="$BUILD-next/dist"

# The end-to-end suite drives launcher.exe from the portable folder just made
# (build/windows/dist/launcher-<version>-windows-x64); its driver is a Linux program of the
# default build. It exits 77 when something it needs is missing.
if [ -x scripts/wine-e2e.sh ]; then
    rc=0
    step "end-to-end under Wine" scripts/wine-e2e.sh || rc=$?
    # Everything the suite needs was installed and built just above: a skip here is a fault.
    if [ "$rc" = 77 ]; then
        echo "windows-ci: the end-to-end suite found something missing" >&2
        exit 1
    elif [ "$rc" != 0 ]; then
        exit "$rc"
    fi
fi
echo "windows-ci: Windows leg done in $((SECONDS - start)) s"
