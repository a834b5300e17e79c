# Shared helpers for the end-to-end scripts: start the program under a private
# Xvfb display, find its windows with xdotool, take screenshots.
set -euo pipefail

APP=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
WORK=$2
rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK"
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
# The recovery journal and safety copies stay in the scratch folder.
export XDG_STATE_HOME=$WORK/state
export QT_QPA_PLATFORM=xcb

fail() {
    echo "FAIL: $*" >&2
    shot failure || true
    exit 1
}

# Starts Xvfb on a free display number and exports DISPLAY.
start_display() {
    local n
    for n in $(seq 90 140); do
        if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then
            Xvfb :$n -screen 0 1280x800x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
            XVFB_PID=$!
            export DISPLAY=:$n
            for _ in $(seq 50); do
                xdpyinfo >/dev/null 2>&1 && return 0
                sleep 0.1
            done
        fi
    done
    echo "no display" >&2
    return 1
}

start_app() {
    "$APP" >"$WORK/app.log" 2>&1 &
    APP_PID=$!
    MAIN_WIN=""
    for _ in $(seq 200); do
        kill -0 "$APP_PID" 2>/dev/null || fail "program ended at start: $(tail -3 "$WORK/app.log")"
        MAIN_WIN=$(xdotool search --onlyvisible --name '^Larnowe  Ver 0\.1b$' 2>/dev/null | head -1 || true)
        [ -n "$MAIN_WIN" ] && break
        sleep 0.05
    done
    [ -n "$MAIN_WIN" ] || fail "main window not found"
    xdotool windowactivate --sync "$MAIN_WIN" 2>/dev/null || xdotool windowfocus --sync "$MAIN_WIN"
}

shot() {
    import -window root "$WORK/$1.png"
}

# Waits up to $2 tenths of a second (default 100) for a visible window whose
# title matches the regex $1, and prints its id.
wait_window() {
    local id=""
    for _ in $(seq "${2:-100}"); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# Waits for the program to end by itself; returns its exit status.
wait_app_exit() {
    for _ in $(seq 100); do
        kill -0 "$APP_PID" 2>/dev/null || { wait "$APP_PID"; return $?; }
        sleep 0.1
    done
    return 124
}

cleanup() {
    [ -n "${APP_PID:-}" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT
