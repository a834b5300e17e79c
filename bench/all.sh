#!/usr/bin/env bash
# Every benchmark, one after the other, on a Release build (made in
# build/release when BUILD_DIR is not given): the codec against memcpy, the
# print layout, printing against paps, the recovery journal, typing, saving
# in-process, opening and saving through the real program, typing into it
# with the journal on and off, start-up. Each
# prints the figure it is judged by with its spread, and the load average it
# ran under.
#   bash bench/all.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -ge 1 ]; then
    build=$(cd "$1" && pwd)
else
    build=$here/../build/release
    cmake -S "$here/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLARNOWE_BENCH=ON >/dev/null
    cmake --build "$build" -j2
fi
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt" ||
    echo "warning: $build is not a Release build; its figures are not the fair ones" >&2

section() { printf '\n=== %s (load average %s)\n' "$1" "$(cut -d' ' -f1-3 /proc/loadavg)"; }

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime
section "codec: bench_ovkrecord"
"$build/bench/bench_ovkrecord"
section "print layout: bench_printstream"
"$build/bench/bench_printstream"
section "printing to PDF: bench_printpdf"
"$build/bench/bench_printpdf"
section "recovery journal: bench_journal"
"$build/bench/bench_journal"
section "typing: bench_typing"
"$build/bench/bench_typing"
section "recovery against an Open of the same recipe: bench_replay"
"$build/bench/bench_replay"
section "saving 64 MiB in-process: bench_save (beside its floor, and a changed save in pairs with cp + fdatasync + mv)"
recipe=$(mktemp -d)/recipe.txt
"$build/bench/bench_save" make "$recipe" 64
"$build/bench/bench_save" floor "$recipe"
"$build/bench/bench_save" save "$recipe" 5
"$build/bench/bench_save" copy "$recipe" 5
"$build/bench/bench_save" ratio "$recipe" 11
rm -rf "$(dirname "$recipe")"
section "one long line: bench_longline (beside a bare memo)"
"$build/bench/opensave/bench_longline"
section "typing at the start of a large memo: bench_firstkeys (beside a bare memo)"
"$build/bench/opensave/bench_firstkeys"
unset QT_QPA_PLATFORM XDG_RUNTIME_DIR
section "printing against paps: print_vs_paps.sh"
bash "$here/print_vs_paps.sh" "$build"
section "open and save: opensave.sh"
bash "$here/opensave.sh" "$build"
section "typing with the journal on and off: typing.sh"
bash "$here/typing.sh" "$build"
section "start-up: startup.sh"
bash "$here/startup.sh" "$build"
