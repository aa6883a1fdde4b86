#!/usr/bin/env bash
# Start-up benchmark: time from exec to the first painted main window and peak
# memory, against a minimal Qt widgets window (and, for scale, the same window
# showing only the launcher's captions, and the same window showing everything the
# launcher's first frame shows), alternated runs under one Xvfb. RUNS (default 15);
# XVFB_RESET=1 lets the server reset between programs, as earlier figures did.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target launcher bench_minimal_window bench_text_window bench_page_window launcher_web launcher_sound launcher_net -j "$(nproc)"
exec python3 bench/startup/measure.py build/release/bin/launcher build/release/bin/bench_minimal_window \
    build/release/bin/bench_text_window "${RUNS:-15}" build/release/bin/bench_page_window
