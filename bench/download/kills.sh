#!/usr/bin/env bash
# Downloads through connection resets, one command: launcher-get (Release build) fetches a 50 MiB
# file from bench/download/killserver.py, which resets connections at random offsets of the file
# (each offset once, wherever the client's ranges fall), 50, 200 and 1,000 times, at 1, 4 and 16
# connections. Every run must end with a byte-identical file; the table gives kills, connections,
# seconds and whether the file was identical. Exits non-zero when a run failed or differed.
# Environment: BENCH_KILLS (default "50 200 1000"), BENCH_CONNECTIONS (default "1 4 16"),
# BENCH_MIB (default 50), BUILD_DIR for the Release build, LAUNCHER_GET to measure a launcher-get
# already built instead.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build/bench-download}
KILLS=${BENCH_KILLS:-50 200 1000}
CONNECTIONS=${BENCH_CONNECTIONS:-1 4 16}
MIB=${BENCH_MIB:-50}
DATA=/tmp/launcher-bench-download # the test file stays outside the repository, kept between runs

if [ -n "${LAUNCHER_GET:-}" ]; then
    GET=$LAUNCHER_GET
else
    echo "bench: building launcher-get (Release) in $BUILD"
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_BUILD_TESTS=OFF >/dev/null
    cmake --build "$BUILD" --target launcher-get -j2 >/dev/null
    GET="$BUILD/bin/launcher-get"
fi

mkdir -p "$DATA"
FILE="$DATA/kills-$MIB.bin"
if [ "$(stat -c %s "$FILE" 2>/dev/null || echo 0)" != $((MIB * 1048576)) ]; then
    head -c $((MIB * 1048576)) /dev/urandom >"$FILE"
fi

OUT_BASE=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && OUT_BASE=/dev/shm
WORK=$(mktemp -d "$OUT_BASE/launcher-bench-kills.XXXXXX")
SERVER=""
cleanup() {
    [ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

failed=0
printf '%-8s %-12s %10s %-10s %s\n' "kills" "connections" "seconds" "identical" "reached"
for kills in $KILLS; do
    for connections in $CONNECTIONS; do
        rm -f "$WORK/server.out" # never the previous server's port
        python3 "$ROOT/bench/download/killserver.py" "$FILE" "$kills" "$kills$connections" \
            >"$WORK/server.out" 2>"$WORK/server.err" &
        launched=$!
        # A loaded machine may take seconds to start the interpreter.
        for _ in $(seq 1200); do
            grep -q . "$WORK/server.out" 2>/dev/null && break
            sleep 0.05
        done
        # The server's own process id: python3 may be a wrapper that does not exec.
        if ! read -r port SERVER <"$WORK/server.out"; then
            echo "bench: the kill server did not start: $(cat "$WORK/server.err")" >&2
            kill "$launched" 2>/dev/null || true
            exit 1
        fi
        out="$WORK/out.bin"
        rm -f "$out" "$out.part" "$out.part.state"
        start=$(date +%s.%N)
        status=0
        "$GET" "http://127.0.0.1:$port/$(basename "$FILE")" -o "$out" -c "$connections" 2>"$WORK/get.err" || status=$?
        end=$(date +%s.%N)
        kill "$SERVER" 2>/dev/null || echo "  the kill server had already ended"
        wait "$launched" 2>/dev/null || true
        SERVER=""
        reached=$(grep -o 'kills [0-9]*' "$WORK/server.out" | awk '{print $2}')
        identical=no
        [ "$status" = 0 ] && cmp -s "$out" "$FILE" && identical=yes
        [ "$identical" = yes ] || failed=1
        printf '%-8s %-12s %10.2f %-10s %s\n' "$kills" "$connections" "$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')" \
            "$identical" "${reached:-?}"
        [ "$status" = 0 ] || echo "  launcher-get exited $status: $(tail -n1 "$WORK/get.err")"
    done
done
exit $failed
