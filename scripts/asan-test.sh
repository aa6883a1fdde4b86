#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer (the asan preset) and runs
# the test suite under them. The end-to-end and Wine legs are left out: they run the
# real program on a display and Windows programs under Wine, which the sanitizers do
# not cover, and the default build runs them. Exits non-zero when a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh asan
ctest --preset asan -j "$(nproc)" -LE 'e2e|wine'
