#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs fuzz_ovkrecord for a bounded
# time. Exits non-zero when the fuzzer finds a crash, hang or broken check; the
# failing input is left in the build folder's artifacts/.
#
#   fuzz/run.sh [seconds]          default 60
#   FUZZ_BUILD_DIR=...             build folder (default: build-fuzz in the repo)
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

cmake -S "$root" -B "$build" "${generator[@]}" \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLARNOWE_GUI=OFF -DLARNOWE_FUZZ=ON -DLARNOWE_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target fuzz_ovkrecord

# New inputs go to a working corpus in the build folder; the seeds stay as they are.
corpus="$build/corpus/ovkrecord"
artifacts="$build/artifacts/"
mkdir -p "$corpus" "$artifacts"
# The fuzzer's running commentary goes to a log; the summary is printed, and
# the end of the log too when it found something.
log="$build/fuzz_ovkrecord.log"
status=0
"$build/fuzz/fuzz_ovkrecord" -max_total_time="$seconds" -timeout=10 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$artifacts" \
    "$corpus" "$root/fuzz/corpus/ovkrecord" >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzz_ovkrecord: FAILED (status $status), see $log"
    exit "$status"
fi
grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done)' "$log" || true
echo "fuzz_ovkrecord: no failure in ${seconds} s"
