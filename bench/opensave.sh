#!/usr/bin/env bash
# Opening and saving large recipes through the real program, driven as a user
# would under Xvfb, openbox and a session bus with xdotool, beside the floor:
#   - open: File > Open (Ctrl+O), the file's name typed into the real dialog,
#     Enter; timed from the Enter until the recipe is open: its text all in
#     and the program idle again (bench_xwait loaded: the busy cursor the
#     program shows while it loads has come and gone, and two _NET_WM_PING
#     answers in a row have come back after that, so the work and the repaint
#     after it are over). The recipe's window shows, captioned, as soon as
#     Open is chosen and fills while the program keeps answering, so its
#     showing is no end. Pinging all the while: the longest ping round trip
#     is the longest the window did not answer. Floor: bench_floorapp, a bare
#     Qt program that reads the file, decodes it and sets it into the same
#     five widgets under a busy cursor, timed the same way from its Ctrl+O (it
#     answers nothing before it is done).
#   - save: Ctrl+S on the opened recipe, timed until the new file is renamed
#     into place (inotify), and until the program is idle again. Floor: cp +
#     sync + mv of the same file.
#   - memory: resident set after the open (VmRSS), for both; peak while
#     saving (VmHWM after resetting it with clear_refs just before Ctrl+S).
#   - paired runs, alternating which program goes first; medians of the
#     per-pair ratios (open, save) and differences (memory), with their
#     interquartile ranges. The save must leave the file byte for byte as it was.
# Targets: open <= 1.15 x the floor; the window answers within 100 ms all
# through the open of 64 MiB; save of 64 MiB <= 350 ms; RSS after open <=
# floor + 70 MiB; peak while saving <= RSS after open + 70 MiB.
# Usage: bench/opensave.sh BUILD_DIR [PAIRS] [SIZES_MIB...]   (a Release build
# is the fair one; default 5 pairs of 1, 10 and 64 MiB)
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
pairs=${2:-5}
shift $(($# >= 2 ? 2 : 1))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 10 64)
app=$build/src/larnowe
floor=$build/bench/floor/bench_floorapp
xwait=$build/bench/opensave/bench_xwait
for exe in "$app" "$floor" "$xwait"; do
    [ -x "$exe" ] || { echo "build larnowe, bench_floorapp and bench_xwait first" >&2; exit 1; }
done
source "$(dirname "$0")/xsession.sh"
require_tools Xvfb openbox xdotool xdpyinfo
work=$(mktemp -d)
pid=""
trap '[ -z "$pid" ] || kill $pid 2>/dev/null; stop_x_session; rm -rf "$work"' EXIT
cd "$work"
start_x_session "$work"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Where the pointer rests while an open is timed: on the main window's
# status line (the same place of the floor's bare window), maximized by openbox,
# which neither the dialog nor the recipe window covers, so the cursor seen
# there is the arrow but for the busy cursor.
rest=(400 792)

# One run of the program: prints "open_ms rss_kib disk_ms idle_ms hwm_kib gap_ms".
run_app() {
    local file=$1 open gap rss disk idle hwm
    start '^Larnowe  Ver 0\.1b$' "$app"
    xdotool mousemove "${rest[@]}"
    xdotool key ctrl+o
    xdotool search --sync --onlyvisible --name '^Open File$' >/dev/null
    sleep 0.3
    xdotool type --delay 20 "$(basename "$file")"
    sleep 0.3
    read -r open gap < <("$xwait" loaded "$win" -- xdotool key Return)
    rss=$(kib "$pid" VmRSS)
    echo 5 >/proc/"$pid"/clear_refs
    read -r disk idle < <("$xwait" file "$work/$file" "$win" -- xdotool key ctrl+s)
    hwm=$(kib "$pid" VmHWM)
    stop
    cmp -s "$file" "$file.orig" || echo "warning: saving $file changed its bytes" >&2
    echo "$open $rss $disk $idle $hwm $gap"
}

# One run of the floor: prints "open_ms rss_kib save_ms".
run_floor() {
    local file=$1 open rss t0 t1
    start '^Floor recipe window$' "$floor" "$file"
    xdotool mousemove "${rest[@]}"
    sleep 0.3
    read -r open _ < <("$xwait" loaded "$win" -- xdotool key ctrl+o)
    rss=$(kib "$pid" VmRSS)
    stop
    t0=$(now_ms)
    cp "$file" ".$file.tmp" && sync ".$file.tmp" && mv ".$file.tmp" "floor-$file"
    t1=$(now_ms)
    echo "$open $rss $((t1 - t0))"
}

echo "larnowe: $app"
echo "pairs: $pairs per size, alternating which program goes first; under openbox"
for size in "${sizes[@]}"; do
    file=r$size.txt
    make_recipe "$size" "$file"
    cp "$file" "$file.orig"
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    run_app "$file" >/dev/null # warm the caches
    run_floor "$file" >/dev/null
    : >"pairs-$size.txt"
    for i in $(seq "$pairs"); do
        if [ $((i % 2)) -eq 1 ]; then
            a=$(run_app "$file"); f=$(run_floor "$file")
        else
            f=$(run_floor "$file"); a=$(run_app "$file")
        fi
        echo "$a | $f" >>"pairs-$size.txt"
    done
    awk -v size="$size" -v bytes="$(stat -c %s "$file")" -v load="$load" \
        -v loadafter="$(cut -d' ' -f1-3 /proc/loadavg)" -f "$bench_dir/stats.awk" -f /dev/stdin "pairs-$size.txt" <<<'
    function iqr(arr) { sortn(arr, n); return sprintf("%.2f..%.2f", q(arr, n, .25), q(arr, n, .75)) }
    function iqri(arr) { sortn(arr, n); return sprintf("%.0f..%.0f", q(arr, n, .25), q(arr, n, .75)) }
    { split($0, s, "|"); split(s[1], a, " "); split(s[2], f, " "); n++
      ao[n] = a[1]; ar[n] = a[2] / 1024; ad[n] = a[3]; an[n] = a[4]; ah[n] = a[5] / 1024; ag[n] = a[6]
      fo[n] = f[1]; fr[n] = f[2] / 1024; fs[n] = f[3]
      ro[n] = a[1] / f[1]; rs[n] = a[3] / (f[3] > 0 ? f[3] : 1)
      dr[n] = ar[n] - fr[n]; dh[n] = ah[n] - ar[n] }
    END {
      printf "\n%d MiB recipe (%d bytes), %d pairs; load average before %s, after %s\n", size, bytes, n, load, loadafter
      printf "  open, until loaded:  larnowe %.0f ms, floor %.0f ms; ratio median %.2f, IQR %s (target <= 1.15: %s)\n", med(ao), med(fo), med(ro), iqr(ro), med(ro) <= 1.15 ? "met" : "NOT met"
      sortn(ag, n); printf "  longest unanswered:  larnowe %.0f ms median, %.0f ms worst of %d opens, floor its whole open (%.0f ms); ratio to the floor %.3f%s\n", q(ag, n, .5), ag[n], n, med(fo), q(ag, n, .5) / med(fo), size == 64 ? sprintf(" (target <= 100 ms: %s)", ag[n] <= 100 ? "met" : "NOT met") : ""
      printf "  save, until on disk: larnowe %.0f ms (idle again at %.0f ms), floor cp+sync+mv %.0f ms; ratio median %.2f, IQR %s%s\n", med(ad), med(an), med(fs), med(rs), iqr(rs), size == 64 ? sprintf(" (target: larnowe <= 350 ms: %s)", med(ad) <= 350 ? "met" : "NOT met") : ""
      printf "  RSS after open:      larnowe %.0f MiB, floor %.0f MiB; larnowe - floor median %.0f MiB, IQR %s (target <= 70: %s)\n", med(ar), med(fr), med(dr), iqri(dr), med(dr) <= 70 ? "met" : "NOT met"
      printf "  peak while saving:   larnowe %.0f MiB; over its RSS after open median %.0f MiB, IQR %s (target <= 70: %s)\n", med(ah), med(dh), iqri(dh), med(dh) <= 70 ? "met" : "NOT met"
    }'
    rm -f "$file" "$file.orig" "floor-$file"
done
