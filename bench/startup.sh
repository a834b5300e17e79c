#!/usr/bin/env bash
# Start-up time and memory of the real program beside a bare Qt main window,
# both under one Xvfb in the same run:
#   - time from exec to the main window being mapped (polled with xdotool search)
#   - resident memory once idle, and for Larnowe also with ten recipe windows
# Usage: bench/startup.sh BUILD_DIR [runs]   (a Release build is the fair one)
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
runs=${2:-10}
app=$build/src/larnowe
bare=$build/bench/startup/bench_bareapp
[ -x "$app" ] && [ -x "$bare" ] || { echo "build larnowe and bench_bareapp first" >&2; exit 1; }

work=$(mktemp -d)
trap 'kill ${xvfb:-} 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
export XDG_RUNTIME_DIR=$work/rt; mkdir -m 0700 "$XDG_RUNTIME_DIR"
for n in $(seq 150 199); do [ -e /tmp/.X11-unix/X$n ] || break; done
Xvfb :$n -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
export DISPLAY=:$n QT_QPA_PLATFORM=xcb
until xdpyinfo >/dev/null 2>&1; do sleep 0.05; done

rss_kib() { awk '/^VmRSS/ {print $2}' /proc/$1/status; }

# One start: prints "milliseconds rss_kib [rss_with_ten_kib]".
measure() {
    local exe=$1 title=$2 ten=$3 t0 t1 pid win
    t0=$(date +%s%N)
    "$exe" >/dev/null 2>&1 & pid=$!
    # xdotool's own --sync polls twice a second, too coarse here: poll ourselves.
    win=""
    for _ in $(seq 3000); do
        win=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1 || true)
        [ -n "$win" ] && break
        sleep 0.005
    done
    t1=$(date +%s%N)
    sleep 0.5
    local idle; idle=$(rss_kib $pid)
    local tenrss=""
    if [ "$ten" = 1 ]; then
        xdotool windowfocus --sync "$win" 2>/dev/null || true
        for _ in $(seq 10); do xdotool key --window "$win" ctrl+n; sleep 0.05; done
        sleep 0.7
        tenrss=$(rss_kib $pid)
    fi
    kill $pid; wait $pid 2>/dev/null || true
    echo "$(( (t1 - t0) / 1000000 )) $idle $tenrss"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

: >app.txt; : >bare.txt
measure "$bare" '^Bare Qt window$' 0 >/dev/null  # warm the caches
for _ in $(seq "$runs"); do
    measure "$bare" '^Bare Qt window$' 0 >>bare.txt
    measure "$app" '^Larnowe  Ver 0\.1b$' 1 >>app.txt
done

app_ms=$(cut -d' ' -f1 app.txt | median); bare_ms=$(cut -d' ' -f1 bare.txt | median)
app_rss=$(cut -d' ' -f2 app.txt | median); bare_rss=$(cut -d' ' -f2 bare.txt | median)
ten_rss=$(cut -d' ' -f3 app.txt | median)
awk -v am="$app_ms" -v bm="$bare_ms" -v ar="$app_rss" -v br="$bare_rss" -v tr="$ten_rss" -v n="$runs" 'BEGIN {
    printf "runs: %d (medians)\n", n
    printf "start-up to mapped window: larnowe %d ms, bare Qt %d ms, ratio %.2f (target <= 1.15)\n", am, bm, am / bm
    printf "resident memory idle: larnowe %.1f MiB, bare Qt %.1f MiB, ratio %.2f\n", ar / 1024, br / 1024, ar / br
    printf "resident memory with ten recipes: %.1f MiB = bare + %.1f MiB (target <= bare + 8 MiB)\n", tr / 1024, (tr - br) / 1024
}'
