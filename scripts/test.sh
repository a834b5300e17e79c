#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test: core, UI (offscreen), end-to-end (Xvfb), and a short fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARNOWE_WERROR=ON >/dev/null
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"
if [ -x fuzz/run.sh ] || [ -f fuzz/run.sh ]; then
    bash fuzz/run.sh "${FUZZ_SECONDS:-60}"
fi
