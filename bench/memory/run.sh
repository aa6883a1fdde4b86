#!/usr/bin/env bash
# Memory benchmark, one command: the real program (Release) on Xvfb with openbox, its
# start-up peak, then ROUNDS rounds of all 13 catalogue pages and every tool window
# opened and closed once, with the memory after each round (leak check). The picture
# services are a local HTTPS server with the test certificate.
# Environment: ROUNDS (default 10), RUNS (default 1) runs of the program,
# LAUNCHER_BENCH_MEMORY_SETTLE_MS (default 800) how long each tool window stays open,
# BUILD_DIR (default build/release) for the Release build. Beside it, an empty Qt window that
# shows one web page once: what any program with a web view in its own process pays.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD_DIR:-build/release}
scripts/setup.sh
cmake --preset release -B "$BUILD" >/dev/null
cmake --build "$BUILD" --target launcher launcher_web launcher_sound launcher_net bench_web_floor bench_minimal_window -j "$(nproc)" >/dev/null
exec python3 bench/memory/measure.py "$BUILD/bin/launcher" "$PWD/tests/fixtures/tls" "${ROUNDS:-10}" "${RUNS:-1}" \
    "$BUILD/bin/bench_web_floor" "$BUILD/bin/bench_minimal_window"
