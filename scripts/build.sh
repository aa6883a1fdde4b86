#!/usr/bin/env bash
# Configures and builds with a preset (default: "default").
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${1:-default}"
cmake --preset "$PRESET" >/dev/null
cmake --build --preset "$PRESET" -j "$(nproc)"
