#!/usr/bin/env bash
# Eight catalogue downloads at once, one command: the real program (Release) on Xvfb
# with openbox fetches eight files from nginx on 127.0.0.1 (files and download folder on
# the RAM disk /dev/shm) and reports its GUI thread's event-loop lateness (p50, p95,
# p99, max of a 5 ms timer) and CPU share while all eight transfers run at full speed.
# Environment: RUNS (default 5) runs of the program, BENCH_FILE_MIB (default 512) size
# of each file, BUILD_DIR (default build/release) for the Release build, BENCH_SAVE_DIR
# (default: the RAM disk) a folder on a real disk for the downloads and the program's list.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD_DIR:-build/release}
scripts/setup.sh
if ! command -v nginx >/dev/null 2>&1 && [ ! -x /usr/sbin/nginx ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    echo "bench: installing nginx"
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends nginx
fi
export PATH="$PATH:/usr/sbin"
cmake --preset release -B "$BUILD" >/dev/null
cmake --build "$BUILD" --target launcher launcher_web launcher_sound launcher_net -j "$(nproc)" >/dev/null
exec python3 bench/downloads8/measure.py "$BUILD/bin/launcher" "${RUNS:-5}" "${BENCH_FILE_MIB:-512}"
