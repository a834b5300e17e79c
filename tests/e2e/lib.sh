# Shared helpers for the end-to-end scripts: start the program under a private
# Xvfb display, drive it with xdotool, take screenshots, and run a private CUPS
# server. Sourced with the program's path and a scratch folder, which becomes
# the current directory. A test that cannot do its work here exits 77, which
# ctest counts as skipped.
set -eEuo pipefail
# A step that stops the script under set -e is named when it ends (cleanup).
trap 'LAST_ERR="line $LINENO: $BASH_COMMAND"' ERR
# cupsd and lpadmin are in /usr/sbin, which a normal user's PATH lacks.
case ":$PATH:" in *:/usr/sbin:*) ;; *) PATH=$PATH:/usr/sbin ;; esac
export PATH

E2E=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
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

MAIN_TITLE='^Larnowe  Ver 0\.1b$'

fail() {
    echo "FAIL: $*" >&2
    FAILED=1
    shot failure || true
    exit 1
}

# Says why the script ended with status $1 when no FAIL line did. Only the
# first call counts: the one that got the status the script ended with.
explain_exit() {
    [ -z "${EXIT_EXPLAINED:-}" ] || return 0
    EXIT_EXPLAINED=1
    if [ "$1" -ne 0 ] && [ "$1" -ne 77 ] && [ -z "${FAILED:-}" ]; then
        echo "FAIL: stopped with status $1 at ${LAST_ERR:-a step that was not recorded}" >&2
        FAILED=1
    fi
}

skip() {
    echo "SKIP: $*"
    exit 77
}

# Skips the test unless every named tool is installed.
require() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || skip "$tool is not installed (bash scripts/deps.sh test)"
    done
}

# Starts Xvfb on a free display number and exports DISPLAY. Xvfb picks the
# number itself (-displayfd): tests that run at once and each looked for a
# free one could otherwise both take the same, and one would end up on the
# other's display.
start_display() {
    local n=""
    : >"$WORK/display"
    : >"$WORK/xvfb.log"
    # -noreset: the server would otherwise start over when its last client
    # (the check below) leaves, just as the program connects.
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>>"$WORK/display" \
        >>"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    # Xvfb writes the number, and a line end, once it takes connections; on
    # a busy machine that can take seconds.
    for _ in $(seq 400); do
        [ "$(wc -l <"$WORK/display")" -ge 1 ] && n=$(head -1 "$WORK/display") && break
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.05
    done
    [ -n "$n" ] || fail "no display: $(tail -3 "$WORK/xvfb.log")"
    export DISPLAY=:$n
    xdpyinfo >/dev/null 2>&1 || fail "display $DISPLAY does not answer"
}

# Starts the program, waits for its main window (MAIN_WIN) on this test's
# display and activates it. On a crowded machine a program has been seen
# failing to reach a display that had just answered; it is started again
# then (at most three times), and the test goes on only once its window is
# on the display.
start_app() {
    local try
    for try in 1 2 3; do
        : >"$WORK/app.log"
        "$APP" >>"$WORK/app.log" 2>&1 &
        APP_PID=$!
        if wait_main_window; then
            xdotool windowactivate --sync "$MAIN_WIN" 2>/dev/null || xdotool windowfocus --sync "$MAIN_WIN"
            return 0
        fi
        kill "$APP_PID" 2>/dev/null || true
        wait "$APP_PID" 2>/dev/null || true
        grep -q 'could not connect to display' "$WORK/app.log" ||
            fail "program ended at start, or showed no main window in 20 s: $(tail -3 "$WORK/app.log")"
        xdpyinfo >/dev/null 2>&1 || fail "display $DISPLAY stopped answering: $(tail -3 "$WORK/xvfb.log")"
        echo "NOTE: start $try could not connect to $DISPLAY, which answers; starting again"
        sleep 0.5
    done
    fail "the program could not connect to $DISPLAY in three starts: $(tail -3 "$WORK/app.log")"
}

# Waits up to 20 s for the program (APP_PID) to show its main window on
# DISPLAY; fails at once if the program ends, or says it could not connect
# (it could then go on through Wayland, elsewhere).
wait_main_window() {
    MAIN_WIN=""
    for _ in $(seq 400); do
        kill -0 "$APP_PID" 2>/dev/null || return 1
        grep -q 'could not connect to display' "$WORK/app.log" && return 1
        MAIN_WIN=$(xdotool search --onlyvisible --name "$MAIN_TITLE" 2>/dev/null | head -1 || true)
        [ -n "$MAIN_WIN" ] && return 0
        sleep 0.05
    done
    return 1
}

# Gives the keyboard back to the main window, as after a dialog closed.
focus_main() {
    xdotool windowfocus --sync "$MAIN_WIN" 2>/dev/null || true
}

# Key presses (xdotool names) and typed text, to whatever has the keyboard.
# KEY_DELAY and TEXT_DELAY are milliseconds between keys.
keys() { xdotool key --delay "${KEY_DELAY:-80}" "$@"; }
text() { xdotool type --delay "${TEXT_DELAY:-40}" "$1"; }

# Opens a main-menu item by its mnemonics: menu f x is File > Exit.
menu() {
    keys "alt+$1"
    sleep 0.3
    keys "$2"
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

# Waits for a dialog by title and for it to have the keyboard; prints its id.
wait_dialog() {
    local id
    id=$(wait_window "$1") || fail "no window titled $1"
    sleep 0.5
    echo "$id"
}

# Waits up to 10 s for every visible window whose title matches $1 to close.
wait_gone() {
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "window $1 stayed open"
}

# Waits up to 10 s for file $1 to hold exactly the bytes of file $2; shows
# both when it does not.
wait_bytes() {
    for _ in $(seq 100); do
        cmp -s "$1" "$2" && return 0
        sleep 0.1
    done
    echo "--- $1:" >&2
    od -An -c "$1" >&2 || true
    echo "--- expected:" >&2
    od -An -c "$2" >&2
    return 1
}

# The text of the message box $1: a triple click selects its label's whole
# paragraph, which X hands out as the primary selection.
box_text() {
    local X Y WIDTH HEIGHT SCREEN WINDOW got
    eval "$(xdotool getwindowgeometry --shell "$1")"
    for _ in 1 2 3 4 5; do
        xdotool mousemove $((X + WIDTH / 2)) $((Y + 27)) click --repeat 3 --delay 60 1
        sleep 0.3
        got=$(xclip -o -selection primary 2>/dev/null || true)
        [ -n "$got" ] && { echo "$got"; return 0; }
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

# Starts a private CUPS server (CUPS_ROOT, exported CUPS_SERVER) with one PDF
# printer, PRINTER, made the default, as root or as anyone else (see
# cups/cupsd.sh). Skips the test where no such server can run. The server is
# stopped when the script ends; its logs and output are kept in $WORK/cups.
start_cups() {
    require cupsd lpadmin lpstat
    [ "$(id -u)" -ne 0 ] || getent group lp >/dev/null || skip "no lp group for the CUPS filters to run as"
    # A short path: the socket's name must fit in sun_path.
    CUPS_DIR=$(mktemp -d /tmp/larnowe-cups.XXXXXX)
    chmod 0755 "$CUPS_DIR"
    CUPS_ROOT=$CUPS_DIR/srv
    if ! CUPS_SERVER=$(bash "$E2E/cups/cupsd.sh" start "$CUPS_ROOT" 2>"$WORK/cupsd-start.log"); then
        cat "$WORK/cupsd-start.log"
        skip "a private cupsd could not be started here (see above)"
    fi
    export CUPS_SERVER
    PRINTER=larnowe-pdf
    bash "$E2E/cups/cupsd.sh" printer "$CUPS_ROOT" "$PRINTER" 2>/dev/null ||
        fail "lpadmin could not add the printer"
    lpadmin -d "$PRINTER" || fail "lpadmin could not make the printer the default"
    [ "$(lpstat -d)" = "system default destination: $PRINTER" ] || fail "default not set: $(lpstat -d)"
}

# Stops the private CUPS server; its files stay until the script ends.
stop_cups() {
    bash "$E2E/cups/cupsd.sh" stop "$CUPS_ROOT" || true
}

# Ends what the test started. Nothing here can turn a verdict into another.
cleanup() {
    explain_exit $?
    set +e
    [ -n "${APP_PID:-}" ] && kill "$APP_PID" 2>/dev/null || true
    if [ -n "${CUPS_DIR:-}" ]; then
        stop_cups
        mkdir -p "$WORK/cups"
        cp -r "$CUPS_ROOT/log" "$CUPS_ROOT/out" "$WORK/cups/" 2>/dev/null || true
        rm -rf "$CUPS_DIR" 2>/dev/null || { sleep 1; rm -rf "$CUPS_DIR"; }
    fi
    # The display is gone before the script ends, so nothing of the test's
    # outlives it on a display number the next test may be given.
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        for _ in $(seq 50); do
            kill -0 "$XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
}
trap cleanup EXIT
