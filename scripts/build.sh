#!/usr/bin/env bash
# Configures and builds with a preset (default: "default").
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${1:-default}"
# Let every clone of the project share one compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake --preset "$PRESET" >/dev/null
cmake --build --preset "$PRESET" -j "$(nproc)"
