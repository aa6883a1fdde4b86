#!/usr/bin/env bash
# Builds the fuzz targets (the "fuzz" preset: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each of them, one after the other.
#
#   scripts/fuzz.sh                 every target for ten minutes
#   scripts/fuzz.sh --ci            every target for 20 seconds, after its regression inputs
#   scripts/fuzz.sh --time S [T..]  the targets named (all without names) for S seconds each
#
# Each target first runs every input in fuzz/regressions/<target>/ (inputs that once
# found a fault), then starts from fuzz/corpus/<target>/ and keeps what it learns in
# build/fuzz/corpus/<target>/. A finding is written to build/fuzz/findings/<target>/;
# the script exits non-zero when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=600
# Seconds one input may take before it counts as a hang. Generous: every input runs in
# milliseconds, and a machine busy with other work must not turn a slow moment into a finding.
timeout="${FUZZ_TIMEOUT:-30}"
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
    --ci) seconds=20 ;;
    --time)
        seconds="${2:?--time needs seconds}"
        shift
        ;;
    -h | --help)
        sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    -*)
        echo "fuzz: unknown option $1" >&2
        exit 2
        ;;
    *) targets+=("$1") ;;
    esac
    shift
done
if [ ${#targets[@]} -eq 0 ]; then
    targets=(config filename ini manifest registrystore resumestate winget)
fi

# The compiler and libFuzzer come from scripts/setup.sh.
probe() {
    printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }\n' |
        clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o /dev/null >/dev/null 2>&1
}
if ! command -v clang++ >/dev/null 2>&1 || ! probe; then
    scripts/setup.sh
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

build=build/fuzz
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=()
for t in "${targets[@]}"; do
    binary="$build/bin/fuzz_$t"
    if [ ! -x "$binary" ]; then
        echo "fuzz: no target $t" >&2
        failed+=("$t")
        continue
    fi
    mkdir -p "$build/corpus/$t" "$build/findings/$t" "$build/logs"
    log="$build/logs/$t.log"
    regressions=()
    if [ -d "fuzz/regressions/$t" ]; then
        while IFS= read -r -d '' f; do regressions+=("$f"); done < <(find "fuzz/regressions/$t" -type f -print0 | sort -z)
    fi
    if [ ${#regressions[@]} -gt 0 ]; then
        echo "fuzz: $t: ${#regressions[@]} regression inputs"
        if ! "$binary" -timeout="$timeout" "${regressions[@]}" >"$log" 2>&1; then
            echo "fuzz: $t: a regression input fails again; $log:" >&2
            tail -n 40 "$log" >&2
            failed+=("$t")
            continue
        fi
    fi
    echo "fuzz: $t: ${seconds} s"
    if ! "$binary" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -max_len=4096 \
        -artifact_prefix="$build/findings/$t/" -print_final_stats=1 \
        "$build/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
        echo "fuzz: $t: found a fault; $log:" >&2
        tail -n 60 "$log" >&2
        failed+=("$t")
        continue
    fi
    grep -E '^stat::(number_of_executed_units|new_units_added)' "$log" | sed "s/^/fuzz: $t: /"
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: findings in: ${failed[*]} (inputs in $build/findings/)" >&2
    exit 1
fi
echo "fuzz: nothing found"
