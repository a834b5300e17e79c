#!/usr/bin/env bash
# Start-up time and memory of the real program beside a bare Qt main window,
# under one Xvfb with a window manager (openbox) and a session bus, so both
# windows are reparented and maximized, and both programs find their bus, as
# on a desktop.
#   - time from exec to the main window's MapNotify and first Expose, taken
#     from X events by bench_xstart (no polling);
#   - paired runs, alternating which program starts first; the figure is the
#     median of the per-pair ratios, with its interquartile range;
#   - resident memory once idle, and for Larnowe also with ten recipe windows.
# Usage: bench/startup.sh BUILD_DIR [pairs]   (a Release build is the fair one)
# A pair's ratio spreads by about ten per cent either way, so the median
# needs its 60 pairs (about six minutes).
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
pairs=${2:-60}
app=$build/src/larnowe
bare=$build/bench/startup/bench_bareapp
xstart=$build/bench/startup/bench_xstart
for exe in "$app" "$bare" "$xstart"; do
    [ -x "$exe" ] || { echo "build larnowe, bench_bareapp and bench_xstart first" >&2; exit 1; }
done

source "$(dirname "$0")/xsession.sh"
work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT
cd "$work"
start_x_session "$work"

# One start: prints "map_ms expose_ms rss_kib [rss_with_ten_kib]".
measure() {
    local exe=$1 title=$2 ten=$3 out pid map expose
    out=$("$xstart" "$title" "$exe")
    read -r pid map expose <<<"$out"
    sleep 0.5
    local idle tenrss=""
    idle=$(kib "$pid" VmRSS)
    if [ "$ten" = 1 ]; then
        local win
        win=$(xdotool search --onlyvisible --name "$title" | head -1)
        xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
        for _ in $(seq 10); do xdotool key --window "$win" ctrl+n; sleep 0.05; done
        sleep 0.7
        tenrss=$(kib "$pid" VmRSS)
    fi
    kill "$pid"
    while kill -0 "$pid" 2>/dev/null; do sleep 0.02; done
    echo "$map $expose $idle $tenrss"
}

: >pairs.txt
measure "$bare" 'Bare Qt window' 0 >/dev/null # warm the caches
measure "$app" 'Larnowe  Ver 0.1b' 0 >/dev/null
for i in $(seq "$pairs"); do
    if [ $((i % 2)) -eq 1 ]; then
        b=$(measure "$bare" 'Bare Qt window' 0); a=$(measure "$app" 'Larnowe  Ver 0.1b' 1)
    else
        a=$(measure "$app" 'Larnowe  Ver 0.1b' 1); b=$(measure "$bare" 'Bare Qt window' 0)
    fi
    echo "$a | $b" >>pairs.txt
done

awk -v load="$(cut -d' ' -f1-3 /proc/loadavg)" -f "$bench_dir/stats.awk" -f /dev/stdin pairs.txt <<<'
{ split($0, s, "|"); split(s[1], a, " "); split(s[2], b, " "); n++
  rmap[n] = a[1] / b[1]; rexp[n] = a[2] / b[2]; am[n] = a[2]; bm[n] = b[2]
  arss[n] = a[3]; brss[n] = b[3]; trss[n] = a[4] }
END {
  sortn(rmap, n); sortn(rexp, n); sortn(am, n); sortn(bm, n); sortn(arss, n); sortn(brss, n); sortn(trss, n)
  printf "pairs: %d, under openbox, alternating order; load average before the run: %s\n", n, load
  printf "start-up to first Expose: larnowe %.1f ms, bare Qt %.1f ms (medians)\n", q(am, n, .5), q(bm, n, .5)
  printf "ratio to first Expose: median %.3f, IQR %.3f..%.3f (target <= 1.08)\n", q(rexp, n, .5), q(rexp, n, .25), q(rexp, n, .75)
  printf "ratio to MapNotify:    median %.3f, IQR %.3f..%.3f\n", q(rmap, n, .5), q(rmap, n, .25), q(rmap, n, .75)
  printf "resident memory idle: larnowe %.1f MiB, bare Qt %.1f MiB\n", q(arss, n, .5) / 1024, q(brss, n, .5) / 1024
  printf "resident memory with ten recipes: %.1f MiB = bare + %.1f MiB\n", q(trss, n, .5) / 1024, (q(trss, n, .5) - q(brss, n, .5)) / 1024
}'
