#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for its share of a
# bounded time. Exits non-zero when a fuzzer finds a crash, hang or broken
# check; the failing input is left in the build folder's artifacts/, named
# after its fuzzer.
#
#   fuzz/run.sh [seconds]          default 60, shared between the fuzzers
#   FUZZ_BUILD_DIR=...             build folder (default: build-fuzz in the repo)
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

# Each fuzzer with the largest input it tries: entries get room for the
# longest path the journal keeps, and past the bound a header is read within.
fuzzers=(ovkrecord:4096 journal:12288 safetycopy:8192)
share=$((seconds / ${#fuzzers[@]}))
[ "$share" -ge 1 ] || share=1

cmake -S "$root" -B "$build" "${generator[@]}" \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLARNOWE_GUI=OFF -DLARNOWE_FUZZ=ON -DLARNOWE_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
targets=()
for f in "${fuzzers[@]}"; do targets+=("fuzz_${f%%:*}"); done
cmake --build "$build" --target "${targets[@]}"

artifacts="$build/artifacts/"
mkdir -p "$artifacts"
failed=0
for f in "${fuzzers[@]}"; do
    name=${f%%:*}
    maxlen=${f##*:}
    # New inputs go to a working corpus in the build folder; the seeds stay as they are.
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    # The fuzzer's running commentary goes to a log; the summary is printed, and
    # the end of the log too when it found something.
    log="$build/fuzz_$name.log"
    status=0
    "$build/fuzz/fuzz_$name" -max_total_time="$share" -timeout=10 -max_len="$maxlen" \
        -print_final_stats=1 -artifact_prefix="$artifacts$name-" \
        "$corpus" "$root/fuzz/corpus/$name" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$log"
        echo "fuzz_$name: FAILED (status $status), see $log"
        [ "$failed" -ne 0 ] || failed=$status
        continue
    fi
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done)' "$log" || true
    echo "fuzz_$name: no failure in ${share} s"
done
exit "$failed"
