#!/usr/bin/env bash
# Starts the real program, opens two recipes, types a date, and leaves
# through File > Exit, answering No to every save question.
source "$(dirname "$0")/lib.sh"

start_display
start_app

xdotool key --window "$MAIN_WIN" ctrl+n
sleep 0.5
keys ctrl+n
sleep 0.5
TEXT_DELAY=20 text "1/2/97"
sleep 0.3
shot two-recipes
[ -s "$WORK/two-recipes.png" ] || fail "no screenshot"

xdotool key --window "$MAIN_WIN" alt+f
sleep 0.3
keys x
# One save question per changed recipe; Esc answers No.
for _ in 1 2 3; do
    if wait_window '^Confirm$' 30 >/dev/null; then
        keys Escape
        sleep 0.5
    else
        break
    fi
done
wait_app_exit || fail "program did not end after Exit (status $?)"
APP_PID=
echo "PASS: started, made two recipes and exited"
