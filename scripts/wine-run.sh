#!/usr/bin/env bash
# Runs one Windows program of the build under Wine, as CTest's emulator for the Windows
# build's tests: the Qt libraries and plugins come from the prefix the build linked against.
# Usage: scripts/wine-run.sh <wine-folder> <qt-prefix> <program.exe> [arguments...]
# The Wine prefix lives in <wine-folder> and is made on first use; scripts/wine-ctest.sh makes
# it once and keeps one Wine server and display for a whole test run. The program's output is
# passed through files (Wine misbehaves when it writes into pipes); the exit code is its own.
# A program still running after LAUNCHER_WINE_RUN_TIMEOUT seconds (240) is ended, the Wine
# processes then running are listed, and the Wine server is ended so that the next test does
# not join a session that hangs.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
FOLDER=$1 QT=$2 PROGRAM=$3
shift 3
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$0" "$FOLDER" "$QT" "$PROGRAM" "$@"
fi
# shellcheck source=scripts/wine-env.sh
. "$ROOT/scripts/wine-env.sh" "$FOLDER"
# One prefix for all tests: made once, under a lock, since CTest may run tests in parallel.
exec 9>"$WINE_OUT/.lock"
flock 9
if [ ! -f "$WINEPREFIX/.launcher-ready" ]; then
    wine_prefix_ready
    wine_stop
fi
flock -u 9
# No Wine process may hold CTest's pipes: the first one of a wineserver's session starts
# Wine's own services, which inherit its standard handles and live as long as the wineserver.
# Holding CTest's output pipe, they kept a test "running" long after its program had ended.
log=$(mktemp "$WINE_OUT/run.XXXXXX")
winepath -w "$QT/bin" "$QT/plugins" </dev/null >"$log.paths" 2>/dev/null
WINEPATH=$(sed -n 1p "$log.paths")
QT_PLUGIN_PATH=$(sed -n 2p "$log.paths")
export WINEPATH QT_PLUGIN_PATH
limit=${LAUNCHER_WINE_RUN_TIMEOUT:-240}
set +e
timeout -k 10 "$limit" wine "$PROGRAM" "$@" </dev/null >"$log.out" 2>"$log.err"
rc=$?
set -e
cat "$log.out"
cat "$log.err" >&2
if [ "$rc" = 124 ] || [ "$rc" = 137 ]; then
    echo "wine-run: $(basename "$PROGRAM") did not end within $limit s; the Wine processes then:" >&2
    # shellcheck disable=SC2009 # the state and wait channel of each are wanted, not only ids
    ps -eo pid,etime,stat,wchan:24,args | grep -E '[w]ine|[.]exe' >&2 || true
    wine_stop
fi
rm -f "$log" "$log.paths" "$log.out" "$log.err"
exit $rc
