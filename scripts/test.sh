#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test: core, UI (offscreen), end-to-end (Xvfb, private CUPS server);
# then the core and UI tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short fuzzing run of the record reader.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
jobs=$(nproc)

# The tree follows .clang-format.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARNOWE_WERROR=ON >/dev/null
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLARNOWE_WERROR=ON \
    -DLARNOWE_SANITIZE=ON -DLARNOWE_BENCH=OFF >/dev/null
cmake --build build/asan -j "$jobs"
# Leak reports from the font and display libraries below Qt are not ours.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/asan --output-on-failure -j "$jobs" -E '^e2e_'

FUZZ_BUILD_DIR=build/fuzz bash fuzz/run.sh "${FUZZ_SECONDS:-60}"
