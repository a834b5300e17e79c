#!/usr/bin/env bash
# Steady typing into large recipes through the real program under Xvfb,
# openbox and a session bus, with the recovery journal on beside the same
# program with it off, in one run:
#   - the recipe is opened with File > Open as a user would, then Tab goes to
#     Ingredients and End to the end of its first line; bench_xtype types
#     "abcdefgh" and eight BackSpaces over and over at 6 keys a second for
#     SECONDS (30), through XTEST, timing each key's echo (the key press until
#     two _NET_WM_PING answers in a row: key handled, repaint done);
#   - process CPU (utime + stime) and bytes written to storage (write_bytes
#     of /proc/PID/io) from the first key until 3 s after the last, so the
#     journal's last write counts;
#   - journal off: the same binary with no state folder (XDG_STATE_HOME unset,
#     HOME not absolute), where it keeps no journal at all;
#   - paired runs, alternating which goes first; medians of the per-pair
#     ratios (CPU, echo p99) and of the bytes, with their ranges.
# Targets: 8 MiB: bytes written (on - off) <= the recipe + 2 MiB; 64 MiB:
# CPU on / off <= 1.2, echo p99 on / off <= 1.1.
# Usage: bench/typing.sh BUILD_DIR [PAIRS] [SECONDS] [SIZES_MIB...]
# TYPING_SAMPLES=PREFIX keeps every key's echo in PREFIX.on|off.FILE.
# (a Release build is the fair one; default 3 pairs of 8 and 64 MiB)
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
pairs=${2:-3}
seconds=${3:-30}
shift $(($# >= 3 ? 3 : $#))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(8 64)
app=${LARNOWE_APP:-$build/src/larnowe} # LARNOWE_APP: another build of the program, timed the same way
xwait=$build/bench/opensave/bench_xwait
xtype=$build/bench/opensave/bench_xtype
for exe in "$app" "$xwait" "$xtype"; do
    [ -x "$exe" ] || { echo "build larnowe, bench_xwait and bench_xtype first" >&2; exit 1; }
done
source "$(dirname "$0")/xsession.sh"
require_tools Xvfb openbox xdotool xdpyinfo
work=$(mktemp -d)
pid=""
trap '[ -z "$pid" ] || kill $pid 2>/dev/null; stop_x_session; rm -rf "$work"' EXIT
cd "$work"
start_x_session "$work"
state=$XDG_STATE_HOME

# a..h, then BackSpace eight times: the line never grows long enough to wrap.
keys=(0x61 0x62 0x63 0x64 0x65 0x66 0x67 0x68 0xff08 0xff08 0xff08 0xff08 0xff08 0xff08 0xff08 0xff08)

# One run: prints "p50 p99 max cpu_ms write_bytes rss_kib".
run() {
    local journal=$1 file=$2 out rss
    rm -rf "$state/larnowe"
    if [ "$journal" = on ]; then
        start '^Larnowe  Ver 0\.1b$' env XDG_STATE_HOME="$state" "$app"
    else
        start '^Larnowe  Ver 0\.1b$' env -u XDG_STATE_HOME HOME=no-home "$app"
    fi
    # The pointer rests on the status line, where no window covers it, so the
    # only cursor change is the busy one a large open shows.
    xdotool mousemove 400 792
    xdotool key ctrl+o
    xdotool search --sync --onlyvisible --name '^Open File$' >/dev/null
    sleep 0.3
    xdotool type --delay 20 "$file"
    sleep 0.3
    # Until the text is all in: a large recipe's window shows before it is.
    "$xwait" loaded "$win" -- xdotool key Return >/dev/null
    sleep 1
    xdotool key Tab
    sleep 0.3
    xdotool key End
    sleep 1
    out=$(XTYPE_SAMPLES=${TYPING_SAMPLES:+$TYPING_SAMPLES.$journal.$file} "$xtype" "$win" "$pid" "$seconds" 6 3 -- "${keys[@]}")
    rss=$(kib "$pid" VmRSS)
    if [ "$journal" = on ] && [ -z "$(find "$state/larnowe/recovery" -name '*.entry' 2>/dev/null)" ]; then
        echo "warning: the journal kept no entry" >&2
    fi
    kill -9 "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
    read -r _ p50 p99 max cpu written <<<"$out"
    echo "$p50 $p99 $max $cpu $written $rss"
}

echo "larnowe: $app"
echo "pairs: $pairs per size, $seconds s of typing at 6 keys/s each, alternating order; under openbox"
for size in "${sizes[@]}"; do
    file=r$size.txt
    make_recipe "$size" "$file"
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    : >"pairs-$size.txt"
    for i in $(seq "$pairs"); do
        if [ $((i % 2)) -eq 1 ]; then
            a=$(run on "$file"); b=$(run off "$file")
        else
            b=$(run off "$file"); a=$(run on "$file")
        fi
        echo "$a | $b" >>"pairs-$size.txt"
    done
    awk -v size="$size" -v bytes="$(stat -c %s "$file")" -v load="$load" \
        -v loadafter="$(cut -d' ' -f1-3 /proc/loadavg)" -f "$bench_dir/stats.awk" -f /dev/stdin "pairs-$size.txt" <<<'
    function range(arr, fmt) { sortn(arr, n); return sprintf(fmt "..." fmt, arr[1], arr[n]) }
    { split($0, s, "|"); split(s[1], a, " "); split(s[2], b, " "); n++
      ap99[n] = a[2]; bp99[n] = b[2]; amax[n] = a[3]; bmax[n] = b[3]
      acpu[n] = a[4]; bcpu[n] = b[4]; aw[n] = a[5] / 1048576; bw[n] = b[5] / 1048576
      arss[n] = a[6] / 1024; brss[n] = b[6] / 1024
      rcpu[n] = a[4] / (b[4] > 0 ? b[4] : 1); rp99[n] = a[2] / b[2]
      extra[n] = (a[5] - b[5]) / 1048576; budget[n] = extra[n] / (bytes / 1048576 + 2) }
    END {
      mib = bytes / 1048576
      printf "\n%d MiB recipe (%d bytes), %d pairs; load average before %s, after %s\n", size, bytes, n, load, loadafter
      printf "  bytes written:   journal on %.2f MiB, off %.2f MiB; on - off median %.2f MiB, range %s; against one copy of the recipe + 2 MiB (%.1f MiB): %.3f (target <= 1: %s)\n", med(aw), med(bw), med(extra), range(extra, "%.2f"), mib + 2, med(budget), (med(budget) <= 1 ? "met" : "NOT met")
      printf "  process CPU:     journal on %.0f ms, off %.0f ms; on / off median %.2f, range %s%s\n", med(acpu), med(bcpu), med(rcpu), range(rcpu, "%.2f"), (size >= 64 ? sprintf(" (target <= 1.2: %s)", (med(rcpu) <= 1.2 ? "met" : "NOT met")) : "")
      printf "  key echo p99:    journal on %.1f ms, off %.1f ms; on / off median %.2f, range %s%s\n", med(ap99), med(bp99), med(rp99), range(rp99, "%.2f"), (size >= 64 ? sprintf(" (target <= 1.1: %s)", (med(rp99) <= 1.1 ? "met" : "NOT met")) : "")
      printf "  longest echo:    journal on %.1f ms, off %.1f ms (medians)\n", med(amax), med(bmax)
      printf "  RSS after:       journal on %.0f MiB, off %.0f MiB\n", med(arss), med(brss)
    }'
    rm -f "$file"
done
