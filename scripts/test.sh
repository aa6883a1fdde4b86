#!/usr/bin/env bash
# Sets up, builds and runs every test through CTest. Exits non-zero when a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default
ctest --preset default -j "$(nproc)"
