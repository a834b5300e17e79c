#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test: core, UI (offscreen), end-to-end (Xvfb, private CUPS server);
# clang-tidy over the sources; then the core and UI tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of every
# fuzzer (the record, journal entry and safety-copy note readers).
# Only the installing needs root (see invoker.sh). The last lines list every
# test, or case, that skipped its work, and why.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/invoker.sh
bash scripts/deps.sh test
reclaim_build_folders build/test build/asan build/fuzz
jobs=$(nproc)
started=$SECONDS
reports=("$PWD/build/test/ctest-junit.xml" "$PWD/build/asan/ctest-junit.xml")
rm -f "${reports[@]}"
summary() {
    local rc=$?
    local skipped
    skipped=$(bash scripts/skips.sh "${reports[@]}")
    echo
    if [ -n "$skipped" ]; then
        echo "Skipped (test, reason):"
        printf '%s\n' "$skipped"
    else
        echo "Nothing was skipped."
    fi
    if [ "$rc" -eq 0 ]; then
        echo "All stages passed in $((SECONDS - started)) s."
    else
        echo "FAILED (status $rc) after $((SECONDS - started)) s; the stages after the failing one did not run."
    fi
}
trap summary EXIT

# The tree follows .clang-format.
"${AS_USER[@]}" git ls-files -z '*.cpp' '*.h' | "${AS_USER[@]}" xargs -0 clang-format --dry-run --Werror

# Everything, benchmarks included.
"${AS_USER[@]}" cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARNOWE_WERROR=ON \
    -DBUILD_TESTING=ON -DLARNOWE_BENCH=ON >/dev/null
"${AS_USER[@]}" cmake --build build/test -j "$jobs"
# Whole outputs in the reports, where skips.sh finds the cases a test skipped.
whole=(--test-output-size-passed 4000000 --test-output-size-failed 4000000)
"${AS_USER[@]}" ctest --test-dir build/test --output-on-failure -j "$jobs" "${whole[@]}" \
    --output-junit "${reports[0]}"
"${AS_USER[@]}" bash scripts/tidy.sh build/test

"${AS_USER[@]}" cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLARNOWE_WERROR=ON \
    -DLARNOWE_SANITIZE=ON -DBUILD_TESTING=ON -DLARNOWE_BENCH=OFF >/dev/null
"${AS_USER[@]}" cmake --build build/asan -j "$jobs"
# Leak reports from the font and display libraries below Qt are not ours.
"${AS_USER[@]}" env ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/asan --output-on-failure -j "$jobs" -E '^e2e_' "${whole[@]}" \
    --output-junit "${reports[1]}"

"${AS_USER[@]}" env FUZZ_BUILD_DIR=build/fuzz bash fuzz/run.sh "${FUZZ_SECONDS:-60}"
