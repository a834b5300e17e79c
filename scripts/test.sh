#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test: core, UI (offscreen), end-to-end (Xvfb, private CUPS server);
# clang-tidy over the sources; then the core and UI tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of every
# fuzzer (the record, journal entry and safety-copy note readers).
# Only the installing needs root (see invoker.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/invoker.sh
bash scripts/deps.sh test
reclaim_build_folders build/test build/asan build/fuzz
jobs=$(nproc)

# The tree follows .clang-format.
"${AS_USER[@]}" git ls-files -z '*.cpp' '*.h' | "${AS_USER[@]}" xargs -0 clang-format --dry-run --Werror

# Everything, benchmarks included.
"${AS_USER[@]}" cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARNOWE_WERROR=ON \
    -DBUILD_TESTING=ON -DLARNOWE_BENCH=ON >/dev/null
"${AS_USER[@]}" cmake --build build/test -j "$jobs"
"${AS_USER[@]}" ctest --test-dir build/test --output-on-failure -j "$jobs"
"${AS_USER[@]}" bash scripts/tidy.sh build/test

"${AS_USER[@]}" cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLARNOWE_WERROR=ON \
    -DLARNOWE_SANITIZE=ON -DBUILD_TESTING=ON -DLARNOWE_BENCH=OFF >/dev/null
"${AS_USER[@]}" cmake --build build/asan -j "$jobs"
# Leak reports from the font and display libraries below Qt are not ours.
"${AS_USER[@]}" env ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/asan --output-on-failure -j "$jobs" -E '^e2e_'

"${AS_USER[@]}" env FUZZ_BUILD_DIR=build/fuzz bash fuzz/run.sh "${FUZZ_SECONDS:-60}"
