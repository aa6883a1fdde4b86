#!/usr/bin/env bash
# Start-up profile, one command: the Release launcher to its first painted main window
# (music off) against the minimal window with the launcher's captions, under heaptrack
# (heap by allocation site and by what asked for it), /proc smaps (resident memory by
# mapping) and perf (CPU by library and function). Raw files go to PROFILE_DIR
# (default /tmp/launcher-startup-profile). Environment: BUILD_DIR (default
# build/release), PERF_RUNS (default 5) starts under perf.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD_DIR:-build/release}
scripts/setup.sh
missing=()
command -v heaptrack >/dev/null 2>&1 || missing+=(heaptrack)
command -v perf >/dev/null 2>&1 || missing+=(linux-perf)
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    echo "profile: installing ${missing[*]}"
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
cmake --preset release -B "$BUILD" >/dev/null
cmake --build "$BUILD" --target launcher bench_minimal_window bench_text_window launcher_web launcher_sound \
    launcher_net -j "$(nproc)" >/dev/null
exec python3 bench/startup/startup_profile.py "$BUILD/bin/launcher" "$BUILD/bin/bench_text_window" \
    "$BUILD/bin/bench_minimal_window" "${PROFILE_DIR:-/tmp/launcher-startup-profile}"
