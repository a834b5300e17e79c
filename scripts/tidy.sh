#!/usr/bin/env bash
# clang-tidy over the program's, the tests', the benchmarks' and the fuzzers'
# sources, with the checks in .clang-tidy; fails on any finding. Takes the
# build folder whose compile_commands.json to use (built already, so moc's
# output is there; the benchmarks are covered when it was configured with
# them). The fuzzers build only with clang and apart from the rest: their
# commands come from a tree configured, not built, in the build folder's
# tidy-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
root=$(pwd)
fuzz="$build/tidy-fuzz"
# Ninja, which the builds use: a minimal system has no make. A tree made
# earlier with make keeps it; one whose making failed (no make) goes, as
# its cache holds the generator.
generator=(-G Ninja)
if [ -f "$fuzz/Makefile" ]; then
    generator=()
elif [ ! -f "$fuzz/build.ninja" ]; then
    rm -rf "$fuzz"
fi
if ! cmake -S "$root" -B "$fuzz" "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARNOWE_GUI=OFF -DLARNOWE_FUZZ=ON -DLARNOWE_BENCH=OFF \
    -DBUILD_TESTING=OFF >"$build/tidy.log" 2>&1; then
    cat "$build/tidy.log" >&2
    echo "clang-tidy: configuring the fuzzers' tree in $fuzz failed" >&2
    exit 1
fi
status=0
run-clang-tidy -p "$build" -quiet -j "${TIDY_JOBS:-$(nproc)}" "^$root/(src|tests|bench)/.*\.cpp$" >>"$build/tidy.log" 2>&1 ||
    status=$?
run-clang-tidy -p "$fuzz" -quiet -j "${TIDY_JOBS:-$(nproc)}" "^$root/fuzz/.*\.cpp$" >>"$build/tidy.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    grep -E 'warning:|error:' "$build/tidy.log" | sed 's/\x1b\[[0-9;]*m//g' | sort -u >&2
    echo "clang-tidy: findings above (whole log in $build/tidy.log)" >&2
    exit 1
fi
echo "clang-tidy: no findings"
