#!/usr/bin/env bash
# On a Wayland desktop (a headless weston) with an X server beside it, the
# program shows its main window through X unless QT_QPA_PLATFORM asks for
# Wayland, and a link it opens sees QT_QPA_PLATFORM as the user left it.
# Without a reachable X server it is a Wayland client.
source "$(dirname "$0")/lib.sh" "$@"

require weston
compgen -G '/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so' >/dev/null ||
    skip "Qt's Wayland plug-in is not installed (bash scripts/deps.sh test)"

stop_all() {
    cleanup
    if [ -n "${WESTON_PID:-}" ]; then
        kill "$WESTON_PID" 2>/dev/null || true
        wait "$WESTON_PID" 2>/dev/null || true
    fi
    [ -z "${WL_RUNTIME:-}" ] || rm -rf "$WL_RUNTIME"
}
trap stop_all EXIT

# A private runtime folder, short enough for the socket's name.
WL_RUNTIME=$(mktemp -d /tmp/larnowe-wl.XXXXXX)
chmod 0700 "$WL_RUNTIME"
export XDG_RUNTIME_DIR=$WL_RUNTIME XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-larnowe
unset QT_QPA_PLATFORM BROWSER DEFAULT_BROWSER
: >"$WORK/weston.log"
weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --idle-time=0 --no-config \
    >>"$WORK/weston.log" 2>&1 &
WESTON_PID=$!

for _ in $(seq 100); do
    [ -S "$WL_RUNTIME/$WAYLAND_DISPLAY" ] && break
    kill -0 "$WESTON_PID" 2>/dev/null || fail "weston ended at start: $(tail -3 "$WORK/weston.log")"
    sleep 0.1
done
[ -S "$WL_RUNTIME/$WAYLAND_DISPLAY" ] || fail "weston made no socket in 10 s"
start_display

# Each start gets its own folder (larn.ini) and state folder.
enter_case() {
    mkdir -p "$WORK/$1"
    cd "$WORK/$1"
    export XDG_STATE_HOME=$WORK/$1/state
}

stop_app() {
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=
}

# Starts the program (through env with the arguments given) logging its Wayland
# requests, and waits up to 10 s for the compositor to configure a toplevel
# titled as the main window.
start_wayland_client() {
    : >"$PWD/app.log"
    env "$@" WAYLAND_DEBUG=client "$APP" >>"$PWD/app.log" 2>&1 &
    APP_PID=$!
    local id=""
    for _ in $(seq 100); do
        kill -0 "$APP_PID" 2>/dev/null || fail "program ended at start: $(grep -v '^\[' app.log | tail -3)"
        [ -n "$id" ] || id=$(sed -nE 's/.* -> xdg_toplevel@([0-9]+)\.set_title\("Larnowe  Ver 0\.1b"\)$/\1/p' app.log | head -1)
        [ -n "$id" ] && grep -qE "^\[[0-9. ]+\] xdg_toplevel@$id\.configure\(" app.log && return 0
        sleep 0.1
    done
    fail "no Wayland toplevel for the main window within 10 s (see $PWD/app.log)"
}

no_x_window() {
    if xdotool search --name "$MAIN_TITLE" >/dev/null 2>&1; then
        fail "$1: the main window is on the X server too"
    fi
}

# No choice made: through X. A link is opened by a stand-in xdg-open that
# writes down the QT_QPA_PLATFORM it was given.
enter_case through-x
mkdir -p bin
cat >bin/xdg-open <<EOF
#!/bin/sh
echo "\${QT_QPA_PLATFORM-unset}" >"$PWD/link-env.tmp" && mv "$PWD/link-env.tmp" "$PWD/link-env"
EOF
chmod +x bin/xdg-open
PATH=$PWD/bin:$PATH start_app
shot through-x
menu h a
wait_dialog '^About Larnowe$' >/dev/null
keys Tab space
for _ in $(seq 100); do
    [ -e link-env ] && break
    sleep 0.1
done
[ -e link-env ] || fail "the e-mail link did not reach xdg-open within 10 s"
[ "$(cat link-env)" = unset ] || fail "xdg-open was given QT_QPA_PLATFORM=$(cat link-env)"
stop_app

# Native Wayland when asked for, though the X server is there.
enter_case asked-for-wayland
start_wayland_client QT_QPA_PLATFORM=wayland
no_x_window "QT_QPA_PLATFORM=wayland"
stop_app

# An X server that cannot be reached, and none at all.
enter_case x-unreachable
start_wayland_client DISPLAY=:999
stop_app

enter_case no-x
start_wayland_client -u DISPLAY
stop_app

echo "PASS: X first on a Wayland desktop, Wayland when asked for or without X"
