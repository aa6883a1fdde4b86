#!/usr/bin/env bash
# Runs one Windows program of the build under Wine, as CTest's emulator for the Windows
# build's tests: the Qt libraries and plugins come from the prefix the build linked against.
# Usage: scripts/wine-run.sh <wine-folder> <qt-prefix> <program.exe> [arguments...]
# The Wine prefix lives in <wine-folder> and is made on first use. The program's output is
# passed through files (Wine misbehaves when it writes into pipes); the exit code is its own.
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
WINEPATH=$(winepath -w "$QT/bin")
QT_PLUGIN_PATH=$(winepath -w "$QT/plugins")
export WINEPATH QT_PLUGIN_PATH
log=$(mktemp "$WINE_OUT/run.XXXXXX")
set +e
wine "$PROGRAM" "$@" >"$log.out" 2>"$log.err"
rc=$?
set -e
cat "$log.out"
cat "$log.err" >&2
rm -f "$log" "$log.out" "$log.err"
exit $rc
