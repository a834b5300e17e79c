#!/usr/bin/env bash
# clang-tidy over the program's and the tests' sources, with the checks in
# .clang-tidy; fails on any finding. Takes the build folder whose
# compile_commands.json to use (built already, so moc's output is there).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
root=$(pwd)
run-clang-tidy -p "$build" -quiet -j "$(nproc)" "^$root/(src|tests)/.*\.cpp$" >"$build/tidy.log" 2>&1 || {
    grep -E 'warning:|error:' "$build/tidy.log" | sed 's/\x1b\[[0-9;]*m//g' | sort -u >&2
    echo "clang-tidy: findings above (whole log in $build/tidy.log)" >&2
    exit 1
}
echo "clang-tidy: no findings"
