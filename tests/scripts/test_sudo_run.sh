#!/usr/bin/env bash
# `sudo bash scripts/run.sh` by a normal user: a throw-away user, allowed sudo
# for the run, runs it from its own copy of the checkout, where an earlier
# run as root left a folder of root's. The build, the program, larn.ini and
# the program's state folder must all be that user's, in that user's home,
# and the build must hold no test or benchmark. Slow:
# it builds the program from nothing. Skipped (exit 77) where no throw-away
# user with sudo can be had.
#   test_sudo_run.sh PROGRAM WORK     (PROGRAM is unused; lib.sh wants one)
source "$(dirname "$0")/../e2e/lib.sh"
ROOT=$(cd "$E2E/../.." && pwd)

skip_run() {
    echo "SKIP: $*"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip_run "needs root, to make a throw-away user and let it use sudo"
for tool in sudo useradd userdel runuser setpriv visudo dbus-daemon Xvfb xdotool xdpyinfo; do
    command -v "$tool" >/dev/null || skip_run "$tool is not installed (bash scripts/deps.sh test)"
done

NAME=larnowe-e2e-$$
SUDOERS=/etc/sudoers.d/larnowe-e2e-$$
# The processes running as the throw-away user (ps is not on a minimal system).
user_pids() {
    local p
    for p in /proc/[0-9]*; do
        [ "$(stat -c %u "$p" 2>/dev/null)" = "$USER_ID" ] && echo "${p#/proc/}"
    done
    return 0
}

# Ends everything the run left, then the user. Whatever goes wrong here is
# said, but the test's verdict stands, and the user is removed all the same.
finish() {
    local rc=$? pid
    set +e
    explain_exit "$rc"
    if [ -n "${RUN_PID:-}" ]; then
        kill "$RUN_PID" 2>/dev/null
        wait "$RUN_PID" 2>/dev/null
    fi
    if [ -n "${BUS_PID:-}" ]; then
        kill "$BUS_PID" 2>/dev/null
        wait "$BUS_PID" 2>/dev/null
    fi
    cleanup
    rm -f "$SUDOERS" "$SUDOERS.tmp"
    if [ -n "${USER_ID:-}" ]; then
        # Anything of the user's still running (a helper the program's
        # libraries started) gets 5 s, then TERM, then KILL.
        for i in $(seq 100); do
            mapfile -t left < <(user_pids)
            [ ${#left[@]} -eq 0 ] && break
            if [ "$i" -eq 50 ]; then
                echo "still running as $NAME:"
                for pid in "${left[@]}"; do
                    echo "  $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
                done
            fi
            for pid in "${left[@]}"; do
                [ "$i" -ge 80 ] && kill -KILL "$pid" 2>/dev/null
                [ "$i" -ge 50 ] && kill "$pid" 2>/dev/null
            done
            sleep 0.1
        done
        rm -rf "/run/user/$USER_ID"
    fi
    if getent passwd "$NAME" >/dev/null; then
        userdel -r "$NAME" 2>/dev/null || userdel -r "$NAME" ||
            echo "WARNING: the throw-away user $NAME could not be removed" >&2
    fi
    exit "$rc"
}
trap finish EXIT

useradd -m -s /bin/bash "$NAME" || skip_run "useradd could not make a throw-away user here"
HOME_DIR=$(getent passwd "$NAME" | cut -d: -f6)
USER_ID=$(id -u "$NAME")
printf '%s ALL=(root) NOPASSWD: ALL\n' "$NAME" >"$SUDOERS.tmp"
chmod 0440 "$SUDOERS.tmp"
visudo -cqf "$SUDOERS.tmp" || fail "the sudoers line is not valid"
mv "$SUDOERS.tmp" "$SUDOERS"
probe=$(runuser -u "$NAME" -- sudo -n true 2>&1) || skip_run "sudo does not work here: $probe"

# A session as a desktop login gives one: a runtime folder with the session
# bus in it, which run.sh hands on through sudo. Without it the program's
# libraries would start a bus of their own through X (dbus-launch), which
# outlives the program.
RUNTIME=/run/user/$USER_ID
mkdir -p -m 0755 /run/user
rm -rf "$RUNTIME"
mkdir -m 0700 "$RUNTIME"
chown "$NAME:" "$RUNTIME"
: >"$WORK/bus.log"
setpriv --reuid="$USER_ID" --regid="$(id -g "$NAME")" --init-groups \
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$RUNTIME/bus" \
    >>"$WORK/bus.log" 2>&1 &
BUS_PID=$!
for _ in $(seq 100); do
    [ -S "$RUNTIME/bus" ] && break
    kill -0 "$BUS_PID" 2>/dev/null || fail "the session bus ended at start: $(cat "$WORK/bus.log")"
    sleep 0.1
done
[ -S "$RUNTIME/bus" ] || fail "no session bus in $RUNTIME within 10 s"

# The user's own checkout, without anyone's build folders.
CHECKOUT=$HOME_DIR/larnowe
mkdir "$CHECKOUT"
tar -C "$ROOT" --exclude=./build --exclude=./.git -cf - . | tar -C "$CHECKOUT" -xf -
chown -R "$NAME:" "$CHECKOUT"
# What an earlier run as root left: a folder the user's build must write into.
mkdir -p "$CHECKOUT/build/release/src"

ROOT_INI=$(getent passwd root | cut -d: -f6)/larn.ini
root_ini_before=$(stat -c %i:%Y "$ROOT_INI" 2>/dev/null || echo none)
start_display
# Started inside the checkout, so the program starts in the user's home.
: >"$WORK/run.log"
(cd "$CHECKOUT" && exec runuser -u "$NAME" -- sudo -n bash scripts/run.sh) >>"$WORK/run.log" 2>&1 &
RUN_PID=$!
win=""
for _ in $(seq 6000); do # the build takes most of this
    win=$(xdotool search --onlyvisible --name "$MAIN_TITLE" 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    kill -0 "$RUN_PID" 2>/dev/null || { tail -30 "$WORK/run.log"; fail "run.sh ended before the window showed"; }
    sleep 0.1
done
[ -n "$win" ] || { tail -30 "$WORK/run.log"; fail "no main window within 10 minutes"; }
sleep 1
shot started

pid=$(xdotool getwindowpid "$win")
[ "$(awk '/^Uid:/ {print $2}' "/proc/$pid/status")" = "$USER_ID" ] ||
    fail "the program runs as $(awk '/^Uid:/ {print $2}' "/proc/$pid/status"), not as $NAME ($USER_ID)"
[ "$(readlink "/proc/$pid/cwd")" = "$HOME_DIR" ] ||
    fail "the program started in $(readlink "/proc/$pid/cwd"), not in $HOME_DIR"
tr '\0' '\n' <"/proc/$pid/environ" | grep -qx "HOME=$HOME_DIR" || fail "the program's HOME is not $HOME_DIR"
[ -f "$HOME_DIR/larn.ini" ] || fail "no larn.ini in $HOME_DIR"

# An unsaved recipe puts a copy in the recovery journal, in the state folder.
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
keys ctrl+n
sleep 0.5
text 'Soup'
sleep 2
kill -TERM "$pid"
wait "$RUN_PID" || true
RUN_PID=

[ "$(stat -c %i:%Y "$ROOT_INI" 2>/dev/null || echo none)" = "$root_ini_before" ] ||
    fail "root's larn.ini was written"
[ -n "$(ls -A "$HOME_DIR/.local/state/larnowe/recovery" 2>/dev/null)" ] ||
    fail "no recovery journal in $HOME_DIR/.local/state/larnowe/recovery"
others=$(find "$HOME_DIR" ! -user "$NAME" -printf '%u %p\n' | head -5)
[ -z "$others" ] || fail "files in $HOME_DIR not owned by $NAME: $others"

# The program's build alone: no test or benchmark is configured, so none can be built.
extra=$(ninja -C "$CHECKOUT/build/release" -t targets all | cut -d: -f1 |
    grep -E '(^|/)(tst_|test_|bench_|fuzz_)[^/]*$' | head -5 || true)
[ -z "$extra" ] || fail "the program's build has tests or benchmarks: $extra"
echo "PASS: sudo bash scripts/run.sh built and ran the program as $NAME"
