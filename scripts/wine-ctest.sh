#!/usr/bin/env bash
# Runs the Windows build's tests under Wine in one session: one virtual X display and one
# persistent Wine server for all of them, the Wine prefix made before the first test starts,
# and the server ended afterwards. Each test then only starts its program (scripts/wine-run.sh
# is CTest's emulator); no test boots the prefix, and none inherits the services of another
# test's display.
# Usage: scripts/wine-ctest.sh <windows-build-dir> [ctest arguments...]
# On a failure it repeats, after CTest's summary, what the failing tests said went wrong.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "$1" && pwd)
shift
if [ "${LAUNCHER_WINE_SESSION:-}" != "$BUILD" ]; then
    export LAUNCHER_WINE_SESSION=$BUILD
    exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$0" "$BUILD" "$@"
fi
# shellcheck source=scripts/wine-env.sh
. "$ROOT/scripts/wine-env.sh" "$BUILD/wine-tests"
trap wine_stop EXIT
wine_prefix_ready
rc=0
ctest --test-dir "$BUILD" "$@" || rc=$?
if [ "$rc" != 0 ] && [ -f "$BUILD/Testing/Temporary/LastTest.log" ]; then
    # Each failing test's name and the lines of its output that say what went wrong, so that
    # they stand at the end of a long log too.
    echo "wine-ctest: what the failing tests said:" >&2
    awk '/^[0-9]+\/[0-9]+ Testing: / { block = $0 "\n"; next }
         /^(FAIL!|   Loc:|QFATAL|wine-run:|wine: |err:)/ { block = block "  " $0 "\n"; next }
         /^Test Passed/ { block = ""; next }
         /^Test (Failed|Timeout)|^Test .*(Failed|Exception)/ { printf "%s", block; block = "" }' \
        "$BUILD/Testing/Temporary/LastTest.log" | tail -80 >&2 || true
fi
exit "$rc"
