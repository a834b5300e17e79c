#!/usr/bin/env bash
# Times 1 MiB of recipe text printed through the program's print path
# (bench_printpdf --print-file: the printer text stream on Qt's PDF printer,
# real font metrics) against paps laying out the same text, each run as a
# whole process.
#   - paps gets the text with LF line ends: it takes a CR as a line end of its
#     own and would double-space CR LF text. The page counts of both are shown.
#   - Output formats differ: Qt 6 cannot write PostScript and paps 0.6 writes
#     nothing else, so Qt writes PDF (its streams compressed) and paps
#     PostScript (uncompressed). Both sizes are shown.
#   - Rounds of three runs, the order rotating each round: the program, the
#     program asking Qt's metrics for every width (as before the advance
#     cache, drawing as now), paps.
#     The figure is the median of the per-round ratios, with its interquartile
#     range. The target is a median ratio of at most 0.55.
#   - Characters measured per printed character, counted in characters, not
#     calls.
#   bench/print_vs_paps.sh BUILD_DIR [ROUNDS]   (a Release build is the fair one)
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [ROUNDS]}
rounds=${2:-15}
bench=$build/bench/bench_printpdf
[ -x "$bench" ] || { echo "no $bench: build with -DLARNOWE_GUI=ON" >&2; exit 1; }
command -v paps >/dev/null || { echo "paps is not installed (apt-get install paps)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$tmp/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
"$bench" --write-text "$tmp/recipes.txt"
tr -d '\r' <"$tmp/recipes.txt" >"$tmp/recipes-lf.txt"

run_qt() { "$bench" --print-file "$tmp/recipes.txt" "$tmp/out.pdf" >"$tmp/qt.txt"; }
run_ref() { "$bench" --print-file "$tmp/recipes.txt" "$tmp/ref.pdf" --qt-widths >"$tmp/ref.txt"; }
# Same page and font as the printout: A4, the test printer's margins,
# Courier New (Liberation Mono) at 12 points.
run_paps() {
    paps --font="Liberation Mono 12" --paper=a4 --left-margin=18 --right-margin=18 \
        --top-margin=36 --bottom-margin=36 "$tmp/recipes-lf.txt" >"$tmp/out.ps"
}
ms() { # wall time of "$@" in milliseconds
    local start end
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
run_qt; run_ref; run_paps # warm the caches
: >"$tmp/rounds.txt"
for i in $(seq "$rounds"); do
    case $((i % 3)) in
    0) q=$(ms run_qt); r=$(ms run_ref); p=$(ms run_paps) ;;
    1) r=$(ms run_ref); p=$(ms run_paps); q=$(ms run_qt) ;;
    2) p=$(ms run_paps); q=$(ms run_qt); r=$(ms run_ref) ;;
    esac
    echo "$q $r $p" >>"$tmp/rounds.txt"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

[ "$(cut -d';' -f1 "$tmp/qt.txt")" = "$(cut -d';' -f1 "$tmp/ref.txt")" ] ||
    echo "warning: the cached and the reference widths gave different page counts" >&2
echo "text:  $(stat -c %s "$tmp/recipes.txt") bytes, $(wc -l <"$tmp/recipes.txt") lines (CR LF; paps: LF)"
echo "qt:    PDF, $(stat -c %s "$tmp/out.pdf") bytes; $(cat "$tmp/qt.txt")"
echo "paps:  PostScript, $(stat -c %s "$tmp/out.ps") bytes; pages $(grep -c '^%%Page:' "$tmp/out.ps")"
echo "qt asking Qt's metrics for every width: $(cat "$tmp/ref.txt")"
awk -v lb="$load_before" -v la="$load_after" -f "$(dirname "$0")/stats.awk" -f /dev/stdin "$tmp/rounds.txt" <<<'
{ n++; qm[n] = $1; rm[n] = $2; pm[n] = $3; rq[n] = $1 / $3; rr[n] = $2 / $3 }
END {
  sortn(qm, n); sortn(rm, n); sortn(pm, n); sortn(rq, n); sortn(rr, n)
  printf "rounds: %d, rotating order; load average before %s, after %s\n", n, lb, la
  printf "wall time, medians: qt %d ms, qt with Qt widths %d ms, paps %d ms\n", q(qm, n, .5), q(rm, n, .5), q(pm, n, .5)
  printf "ratio qt / paps: median %.3f, IQR %.3f..%.3f (target <= 0.55: %s)\n", q(rq, n, .5), q(rq, n, .25), q(rq, n, .75), q(rq, n, .5) <= 0.55 ? "met" : "NOT met"
  printf "ratio qt with Qt widths / paps: median %.3f, IQR %.3f..%.3f\n", q(rr, n, .5), q(rr, n, .25), q(rr, n, .75)
}'
