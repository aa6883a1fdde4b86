#!/usr/bin/env bash
# Page-switch benchmark: from a press on a navigation entry to the end of the repaint
# that shows the complete page, over all 13 pages, on their first and later shows.
# Real program (Release), real X display (Xvfb) and window manager (openbox), presses
# through xdotool.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup.sh
command -v xdotool >/dev/null || { echo "pageswitch: needs xdotool (apt-get install xdotool)" >&2; exit 1; }
cmake --preset release >/dev/null
cmake --build --preset release --target launcher launcher_web launcher_sound launcher_net -j "$(nproc)"
exec python3 bench/pageswitch/measure.py build/release/bin/launcher "${RUNS:-5}"
