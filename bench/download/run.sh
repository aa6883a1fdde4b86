#!/usr/bin/env bash
# Download benchmarks, one command: launcher-get (Release build) against curl and aria2c, with nginx
# from Debian on 127.0.0.1 as the server. All measured side by side in one run.
#   1. A 1 GiB file over one connection, written to a RAM disk (/dev/shm): throughput and CPU
#      seconds, launcher-get vs `curl -o`.
#   2. nginx limiting each request's rate (limit_rate, which also lets every request send its
#      first second at full speed): launcher-get with 5 connections vs 1, and vs
#      `aria2c -x5 -s5 -k1M`.
#   3. The same file from a server that limits each connection (bench/download/throttled.py: a
#      token bucket per TCP connection, no allowance per request), where 5 connections can at
#      best be 5 times one: launcher-get -c 5 and aria2c against that ceiling.
# Environment: BENCH_ROUNDS (default 3) rounds for case 1, BENCH_RATE (default 2m) and
# BENCH_LIMITED_MIB (default 64) and BENCH_LIMITED_ROUNDS (default 3) for case 2, BUILD_DIR for the Release build.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build/bench-download}
ROUNDS=${BENCH_ROUNDS:-3}
RATE=${BENCH_RATE:-2m}
LIMITED_MIB=${BENCH_LIMITED_MIB:-64}
LIMITED_ROUNDS=${BENCH_LIMITED_ROUNDS:-3}
DATA=/tmp/launcher-bench-download   # the big file stays outside the repository, kept between runs

missing=()
command -v nginx >/dev/null 2>&1 || [ -x /usr/sbin/nginx ] || missing+=(nginx)
command -v aria2c >/dev/null 2>&1 || missing+=(aria2)
command -v curl >/dev/null 2>&1 || missing+=(curl)
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    echo "bench: installing ${missing[*]}"
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
NGINX=$(command -v nginx || echo /usr/sbin/nginx)

echo "bench: building launcher-get (Release) in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target launcher-get -j2 >/dev/null
GET="$BUILD/bin/launcher-get"

mkdir -p "$DATA/www"
if [ "$(stat -c %s "$DATA/www/big.bin" 2>/dev/null || echo 0)" != 1073741824 ]; then
    echo "bench: writing the 1 GiB test file"
    head -c 1073741824 /dev/urandom > "$DATA/www/big.bin"
fi
if [ "$(stat -c %s "$DATA/www/limited.bin" 2>/dev/null || echo 0)" != $((LIMITED_MIB * 1048576)) ]; then
    head -c $((LIMITED_MIB * 1048576)) /dev/urandom > "$DATA/www/limited.bin"
fi

# The downloads land on a RAM disk where there is one, so the engine, not the disk, is measured.
OUT_BASE=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && OUT_BASE=/dev/shm
WORK=$(mktemp -d "$OUT_BASE/launcher-bench-run.XXXXXX")
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$WORK/logs" "$WORK/out"
cat > "$WORK/nginx.conf" <<CONF
worker_processes 2;
pid $WORK/nginx.pid;
error_log $WORK/logs/error.log;
events { worker_connections 256; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    client_body_temp_path $WORK/tmp;
    proxy_temp_path $WORK/tmp;
    fastcgi_temp_path $WORK/tmp;
    uwsgi_temp_path $WORK/tmp;
    scgi_temp_path $WORK/tmp;
    server {
        listen 127.0.0.1:$PORT;
        root $DATA/www;
        location /limited/ {
            alias $DATA/www/;
            limit_rate $RATE;
        }
    }
}
CONF
mkdir -p "$WORK/tmp"
"$NGINX" -p "$WORK" -c "$WORK/nginx.conf"
cleanup() {
    [ -f "$WORK/nginx.pid" ] && kill "$(cat "$WORK/nginx.pid")" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
for _ in $(seq 50); do
    curl -s -o /dev/null "http://127.0.0.1:$PORT/limited.bin" -r 0-0 && break
    sleep 0.1
done
BASE="http://127.0.0.1:$PORT"

# measure NAME OUTPUT COMMAND...: runs the command, prints "wall user sys" seconds.
measure() {
    local out=$1
    shift
    rm -f "$out" "$out.part" "$out.part.state" "$out.aria2"
    sync
    local TIMEFORMAT='%R %U %S'
    { time "$@" >/dev/null 2>"$WORK/logs/last.err"; } 2>&1
}

check() { # FILE ORIGINAL
    cmp -s "$1" "$2" || { echo "bench: $1 differs from $2" >&2; exit 1; }
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

echo
echo "== 1 GiB, one connection ($ROUNDS rounds, alternating) =="
: > "$WORK/curl.txt"
: > "$WORK/get.txt"
for round in $(seq "$ROUNDS"); do
    measure "$WORK/out/big.curl" curl -s -o "$WORK/out/big.curl" "$BASE/big.bin" >> "$WORK/curl.txt"
    [ "$round" = 1 ] && check "$WORK/out/big.curl" "$DATA/www/big.bin"
    rm -f "$WORK/out/big.curl"
    measure "$WORK/out/big.get" "$GET" "$BASE/big.bin" -o "$WORK/out/big.get" -c 1 >> "$WORK/get.txt"
    [ "$round" = 1 ] && check "$WORK/out/big.get" "$DATA/www/big.bin"
    rm -f "$WORK/out/big.get"
done
summarise() { # FILE -> "wall cpu MiB/s" medians
    local wall cpu
    wall=$(awk '{print $1}' "$1" | median)
    cpu=$(awk '{print $2 + $3}' "$1" | median)
    echo "$wall $cpu $(awk -v w="$wall" 'BEGIN {printf "%.1f", 1024 / w}')"
}
read -r c_wall c_cpu c_rate < <(summarise "$WORK/curl.txt")
read -r g_wall g_cpu g_rate < <(summarise "$WORK/get.txt")
printf '%-14s %8s %8s %10s\n' "" "wall s" "CPU s" "MiB/s"
printf '%-14s %8.2f %8.2f %10.1f\n' "curl -o" "$c_wall" "$c_cpu" "$c_rate"
printf '%-14s %8.2f %8.2f %10.1f\n' "launcher-get" "$g_wall" "$g_cpu" "$g_rate"
tp_ratio=$(awk -v a="$g_rate" -v b="$c_rate" 'BEGIN {printf "%.3f", a / b}')
cpu_ratio=$(awk -v a="$g_cpu" -v b="$c_cpu" 'BEGIN {printf "%.3f", a / b}')
echo "throughput launcher-get / curl: $tp_ratio (target >= 1.0)"
echo "CPU seconds launcher-get / curl: $cpu_ratio (target <= 1.00)"
echo "per-round (wall user sys): curl: $(tr '\n' ';' < "$WORK/curl.txt") launcher-get: $(tr '\n' ';' < "$WORK/get.txt")"

echo
# race NAME URL: launcher-get with one connection once, then LIMITED_ROUNDS alternating rounds of
# five connections and aria2c, every file checked; leaves the wall seconds in $WORK/NAME-one.txt,
# NAME-five.txt and NAME-aria.txt.
race() {
    local name=$1 url=$2
    measure "$WORK/out/${name}1" "$GET" "$url" -o "$WORK/out/${name}1" -c 1 | awk '{print $1}' > "$WORK/$name-one.txt"
    check "$WORK/out/${name}1" "$DATA/www/limited.bin"
    : > "$WORK/$name-five.txt"
    : > "$WORK/$name-aria.txt"
    for _ in $(seq "$LIMITED_ROUNDS"); do
        measure "$WORK/out/${name}5" "$GET" "$url" -o "$WORK/out/${name}5" -c 5 >> "$WORK/$name-five.txt"
        check "$WORK/out/${name}5" "$DATA/www/limited.bin"
        measure "$WORK/out/${name}a" aria2c -q -x5 -s5 -k1M --allow-overwrite=true -d "$WORK/out" -o "${name}a" \
            "$url" >> "$WORK/$name-aria.txt"
        check "$WORK/out/${name}a" "$DATA/www/limited.bin"
    done
    echo "medians of $LIMITED_ROUNDS rounds; wall s per round: -c 5: $(awk '{print $1}' "$WORK/$name-five.txt" | tr '\n' ' ')aria2c: $(awk '{print $1}' "$WORK/$name-aria.txt" | tr '\n' ' ')"
}

echo "== ${LIMITED_MIB} MiB from nginx limiting each request to $RATE/s, its first second unlimited =="
race l "$BASE/limited/limited.bin"
w1=$(cat "$WORK/l-one.txt")
w5=$(awk '{print $1}' "$WORK/l-five.txt" | median)
wa=$(awk '{print $1}' "$WORK/l-aria.txt" | median)
printf '%-26s %8s %10s\n' "" "wall s" "MiB/s"
for row in "launcher-get -c 1:$w1" "launcher-get -c 5:$w5" "aria2c -x5 -s5 -k1M:$wa"; do
    printf '%-26s %8.2f %10.2f\n' "${row%%:*}" "${row##*:}" "$(awk -v w="${row##*:}" -v m="$LIMITED_MIB" 'BEGIN {print m / w}')"
done
echo "5 connections / 1 connection: $(awk -v a="$w1" -v b="$w5" 'BEGIN {printf "%.2f", a / b}') (target >= 4.7)"
echo "5 connections / aria2c:       $(awk -v a="$wa" -v b="$w5" 'BEGIN {printf "%.3f", a / b}') (target >= 1.2)"

# nginx's rate units: k = 1024, m = 1048576 bytes.
RATE_BYTES=$(echo "$RATE" | awk '/[mM]$/ {print $0 * 1048576; next} /[kK]$/ {print $0 * 1024; next} {print $0 + 0}')
echo
echo "== ${LIMITED_MIB} MiB from a server limiting each connection (not each request) to $RATE/s =="
python3 "$ROOT/bench/download/throttled.py" "$DATA/www" "$RATE_BYTES" > "$WORK/throttled.port" &
THROTTLED=$!
trap 'kill $THROTTLED 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 50); do
    [ -s "$WORK/throttled.port" ] && break
    sleep 0.1
done
TBASE="http://127.0.0.1:$(head -n1 "$WORK/throttled.port")"
race t "$TBASE/limited.bin"
t1=$(cat "$WORK/t-one.txt")
t5=$(awk '{print $1}' "$WORK/t-five.txt" | median)
ta=$(awk '{print $1}' "$WORK/t-aria.txt" | median)
ceiling=$(awk -v m="$LIMITED_MIB" -v r="$RATE_BYTES" 'BEGIN {print m * 1048576 / (5 * r)}')
printf '%-26s %8s %10s %12s\n' "" "wall s" "MiB/s" "of ceiling"
for row in "launcher-get -c 1:$t1" "launcher-get -c 5:$t5" "aria2c -x5 -s5 -k1M:$ta" "5 x one connection:$ceiling"; do
    w=${row##*:}
    printf '%-26s %8.2f %10.2f %11.1f%%\n' "${row%%:*}" "$w" "$(awk -v w="$w" -v m="$LIMITED_MIB" 'BEGIN {print m / w}')" \
        "$(awk -v w="$w" -v c="$ceiling" 'BEGIN {print 100 * c / w}')"
done
echo "5 connections / 1 connection: $(awk -v a="$t1" -v b="$t5" 'BEGIN {printf "%.2f", a / b}') (at most 5)"
echo "5 connections / aria2c:       $(awk -v a="$ta" -v b="$t5" 'BEGIN {printf "%.3f", a / b}')"
echo "the most any client can reach against aria2c here: $(awk -v a="$ta" -v c="$ceiling" 'BEGIN {printf "%.3f", a / c}')"
