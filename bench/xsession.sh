# Sourced by the benchmarks that drive real windows: one Xvfb with openbox and
# a session bus, as on a desktop, living in a scratch folder.
#   start_x_session WORK   HOME and the XDG folders in WORK; sets DISPLAY
#   stop_x_session         ends what start_x_session started
#   require_tools TOOL...  exits with a note if one of them is not installed
#   make_recipe SIZE FILE  writes a recipe of about SIZE MiB
#   start TITLE CMD...     runs CMD, waits for its window TITLE; sets pid, win
#   stop                   ends the program start started
#   kib PID FIELD          FIELD (VmRSS, VmHWM) of /proc/PID/status, in KiB
# bench_dir: this folder, absolute, for awk -f "$bench_dir/stats.awk" after a cd.
x_session_pids=()
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$tool is not installed (bash scripts/deps.sh test)" >&2; exit 1; }
    done
}

start_x_session() {
    local work=$1 n xvfb
    export XDG_RUNTIME_DIR=$work/rt XDG_STATE_HOME=$work/state HOME=$work
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
    # Xvfb picks a free display number itself, so no other run can take it.
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb=$!
    x_session_pids+=($xvfb)
    until n=$(cat "$work/display" 2>/dev/null) && [ -n "$n" ]; do
        # Xvfb gone before it named its display: waiting would never end.
        kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb ended before it named its display" >&2; exit 1; }
        sleep 0.05
    done
    export DISPLAY=:$n QT_QPA_PLATFORM=xcb
    until xdpyinfo >/dev/null 2>&1; do sleep 0.05; done
    # Without a bus, a Qt program spends its start on a failed attempt to
    # launch one.
    if command -v dbus-daemon >/dev/null; then
        dbus-daemon --session --fork --print-address=3 --print-pid=4 \
            3>"$work/bus.address" 4>"$work/bus.pid"
        export DBUS_SESSION_BUS_ADDRESS=$(cat "$work/bus.address")
        x_session_pids+=("$(cat "$work/bus.pid")")
    else
        echo "note: no dbus-daemon; the programs run without a session bus" >&2
    fi
    openbox >/dev/null 2>&1 &
    x_session_pids+=($!)
    sleep 0.5
}

stop_x_session() {
    [ ${#x_session_pids[@]} -eq 0 ] || kill "${x_session_pids[@]}" 2>/dev/null || true
}

# A recipe of about SIZE MiB, half ingredients, half directions, CR LF lines.
make_recipe() {
    local half=$(($1 * 1048576 / 2))
    {
        printf '1/2/97\0\0Big soup\0\0'
        head -c $((half / 38 * 38)) < <(yes $'250 g flour, 2 eggs, a pinch of salt\r')
        printf '\0\0'
        head -c $((half / 43 * 43)) < <(yes $'Stir until smooth, then bake for an hour.\r')
        printf '\0\0Me\0\0'
    } >"$2"
}

kib() { awk -v k="$2" '$1 == k ":" {print $2}' "/proc/$1/status"; }

# Starts a program, its output in $work/programs.log, and waits for its
# window; sets pid and win.
start() {
    local title=$1
    shift
    "$@" >>"$work/programs.log" 2>&1 &
    pid=$!
    win=$(xdotool search --sync --onlyvisible --name "$title" | head -1)
    xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
    sleep 0.5
}

stop() {
    kill "$pid"
    while kill -0 "$pid" 2>/dev/null; do sleep 0.02; done
    pid=""
}
