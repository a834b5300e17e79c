# Sourced by the benchmarks that drive real windows: one Xvfb with openbox and
# a session bus, as on a desktop, living in a scratch folder.
#   start_x_session WORK   HOME and the XDG folders in WORK; sets DISPLAY
#   stop_x_session         ends what start_x_session started
x_session_pids=()

start_x_session() {
    local work=$1 n
    export XDG_RUNTIME_DIR=$work/rt XDG_STATE_HOME=$work/state HOME=$work
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
    # Xvfb picks a free display number itself, so no other run can take it.
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    x_session_pids+=($!)
    until n=$(cat "$work/display" 2>/dev/null) && [ -n "$n" ]; do sleep 0.05; done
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
