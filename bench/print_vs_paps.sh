#!/usr/bin/env bash
# Times 1 MiB of recipe text printed to PDF through the program's print path
# (bench_printpdf --print-file: Qt PDF printer, real font metrics) against
# paps turning the same text into PostScript, each as a whole process, best
# of RUNS. The target is Qt's time at most paps' time.
#   bench/print_vs_paps.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [RUNS]}
runs=${2:-5}
bench=$build/bench/bench_printpdf
[ -x "$bench" ] || { echo "no $bench: build with -DLARNOWE_GUI=ON" >&2; exit 1; }
command -v paps >/dev/null || { echo "paps is not installed (apt-get install paps)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$bench" --write-text "$tmp/recipes.txt"
export QT_QPA_PLATFORM=offscreen

now() { date +%s%N; }
# Best wall time in milliseconds of running "$@" $runs times.
best_ms() {
    local best="" start end ms
    for _ in $(seq "$runs"); do
        start=$(now)
        "$@" >/dev/null
        end=$(now)
        ms=$(((end - start) / 1000000))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}

run_qt() { "$bench" --print-file "$tmp/recipes.txt" "$tmp/out.pdf"; }
# Same page and font as the printout: A4, the test printer's margins,
# Courier New (Liberation Mono) at 12 points.
run_paps() {
    paps --font="Liberation Mono 12" --paper=a4 --left-margin=18 --right-margin=18 \
        --top-margin=36 --bottom-margin=36 "$tmp/recipes.txt" >"$tmp/out.ps"
}

qt_ms=$(best_ms run_qt)
paps_ms=$(best_ms run_paps)
echo "text:   $(stat -c %s "$tmp/recipes.txt") bytes, $(wc -l <"$tmp/recipes.txt") lines"
echo "qt pdf: ${qt_ms} ms  ($(run_qt); $(stat -c %s "$tmp/out.pdf") bytes)"
echo "paps:   ${paps_ms} ms  ($(grep -c '^%%Page:' "$tmp/out.ps") pages; $(stat -c %s "$tmp/out.ps") bytes)"
awk -v q="$qt_ms" -v p="$paps_ms" 'BEGIN {
    r = q / p
    printf "ratio:  %.2f x paps (target <= 1.00: %s)\n", r, r <= 1 ? "met" : "NOT met"
}'
