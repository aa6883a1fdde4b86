#!/usr/bin/env bash
# Sets up, builds and starts the launcher. Without a display it starts it under
# Xvfb, saves a PNG of the main window and prints where it is.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh default
BIN=build/default/bin/launcher
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$BIN" "$@"
fi
SHOT="$PWD/build/launcher-screenshot.png"
export QTWEBENGINE_DISABLE_SANDBOX=1
xvfb-run -a -s "-screen 0 1280x800x24" "$BIN" --screenshot "$SHOT" "$@"
echo "No display: the main window was started under Xvfb; its screenshot is $SHOT"
