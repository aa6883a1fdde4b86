#!/bin/sh
# Builds the picture refresh benchmark in Release and runs it once.
# Arguments (optional): refreshes, curl runs, picture side in pixels.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/bench-pictures"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_pictures_refresh -j2
QT_QPA_PLATFORM=offscreen LAUNCHER_NO_WEB=1 "$build/bin/bench_pictures_refresh" "$@"
