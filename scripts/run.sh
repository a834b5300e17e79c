#!/usr/bin/env bash
# Installs what is missing, builds Larnowe and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release --target larnowe
exec ./build/release/src/larnowe
