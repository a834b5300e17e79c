#!/bin/bash
# A run killed with unsaved changes in two recipes (one opened from a file,
# one new): the next start asks once, brings both back, and Save writes the
# opened one to its own file and asks a name for the new one. Then runs
# ended by SIGTERM, SIGINT and SIGQUIT keep what was typed a moment before,
# and Esc at the question keeps everything for the next start. Last, a state
# folder others may write to is refused and the user told.
source "$(dirname "$0")/lib.sh" "$@"

RECOVERY=$XDG_STATE_HOME/larnowe/recovery

entries() { find "$RECOVERY" -maxdepth 1 -name '*.entry' 2>/dev/null | wc -l; }

# Waits up to 3 s for the journal to hold $1 entries.
wait_entries() {
    for _ in $(seq 30); do
        [ "$(entries)" -eq "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

printf '1/2/97\0\0Soup\0\0Water\r\nSalt\0\0\0\0Me\0\0' >soup.txt
printf '1/2/97X\0\0Soup\0\0Water\r\nSalt\0\0\0\0Me\0\0' >soup-edited.bin
printf '3/4/98\0\0\0\0Flour\0\0\0\0\0\0' >pie.bin

start_display
start_app
sleep 0.5

keys ctrl+o
wait_window '^Open File$' >/dev/null || fail "no open dialog"
sleep 0.5
text "soup.txt"
keys Return
wait_gone '^Open File$'
sleep 0.5
# Under load the keyboard may not be back from the dialog yet: a key typed
# then is lost.
focus_main
text "X"
wait_entries 1 || fail "the opened recipe's edit was not journaled within 3 s"

keys ctrl+n
sleep 0.5
text "3/4/98"
keys Tab
text "Flour"
wait_entries 2 || fail "the new recipe was not journaled within 3 s"
shot before-kill

kill -9 "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
cmp -s soup.txt <(printf '1/2/97\0\0Soup\0\0Water\r\nSalt\0\0\0\0Me\0\0') || fail "soup.txt changed"

start_app
BOX=$(wait_window '^Confirm$' 100) || fail "no recovery question"
sleep 0.5
shot question
QUESTION=$(box_text "$BOX") || fail "the question's text could not be read"
[ "$QUESTION" = "Larnowe was not closed properly. Do you wish to recover 2 unsaved recipes?" ] ||
    fail "the question reads: $QUESTION"
# start_app gave the main window the keyboard; without a window manager a
# click does not move it.
xdotool windowfocus --sync "$BOX"
keys Return
wait_gone '^Confirm$'
xdotool windowfocus --sync "$MAIN_WIN"
sleep 0.5
shot recovered

# Window > 1 is the older entry, the opened recipe; Save writes it back
# where it came from.
keys alt+w
sleep 0.3
keys 1
sleep 0.3
keys ctrl+s
wait_bytes soup.txt soup-edited.bin || fail "Save did not write the recovered recipe to its file"

# The new one has no file: Save asks for a name.
keys alt+w
sleep 0.3
keys 2
sleep 0.3
keys ctrl+s
wait_window '^Save File As\.\.\.$' >/dev/null || fail "Save of the recovered new recipe asked no name"
sleep 0.5
keys ctrl+a
text "pie"
keys Return
wait_gone '^Save File As\.\.\.$'
wait_bytes pie.txt pie.bin || fail "pie.txt does not hold the recovered recipe"

# Both saved: Exit asks nothing and leaves no entry.
keys alt+f
sleep 0.3
keys x
wait_app_exit || fail "the program did not end after Exit"
[ "$(entries)" -eq 0 ] || fail "entries left after Exit: $(ls "$RECOVERY")"

# Nothing to recover: no question. Typing, then SIGTERM before the entry is
# due: the text is on disk when the process has ended.
start_app
sleep 1.5
xdotool search --onlyvisible --name '^Confirm$' >/dev/null 2>&1 && fail "asked with nothing to recover"
keys ctrl+n
sleep 0.5
text "5/6/99"
kill -TERM "$APP_PID"
status=0
wait_app_exit || status=$?
APP_PID=
[ "$status" -eq 143 ] || fail "SIGTERM did not end the program by the signal (status $status)"
[ "$(entries)" -eq 1 ] || fail "SIGTERM left $(entries) entries"
grep -q "5/6/99" "$RECOVERY"/*.entry || fail "the entry lacks the last text typed"

# Started from a terminal, where Ctrl+C and Ctrl+\ reach the program: a
# script's background job would have them ignored.
TERMINAL_APP=$WORK/from-terminal.sh
printf '#!/bin/sh\nexec env --default-signal=INT,QUIT "%s"\n' "$APP" >"$TERMINAL_APP"
chmod +x "$TERMINAL_APP"
REAL_APP=$APP
APP=$TERMINAL_APP
ulimit -c 0 # SIGQUIT's default action dumps core

# Types a date into a new recipe, sends signal $1 at once and checks that the
# program ended by it with the date on disk.
type_and_signal() {
    keys ctrl+n
    sleep 0.5
    text "$2"
    kill -"$1" "$APP_PID"
    status=0
    wait_app_exit || status=$?
    APP_PID=
    [ "$status" -eq "$3" ] || fail "SIG$1 did not end the program by the signal (status $status)"
    grep -lq "$2" "$RECOVERY"/*.entry || fail "SIG$1: no entry holds the last text typed"
}

# Esc at the question opens nothing and drops nothing.
start_app
BOX=$(wait_window '^Confirm$' 100) || fail "no recovery question after SIGTERM"
xdotool windowfocus --sync "$BOX"
keys Escape
wait_gone '^Confirm$'
xdotool windowfocus --sync "$MAIN_WIN"
sleep 0.3
[ "$(entries)" -eq 1 ] || fail "Esc at the question left $(entries) entries"
type_and_signal INT 7/8/00 130
# Nothing was recovered by Esc: the new recipe was the first window.
grep -l "7/8/00" "$RECOVERY"/*.entry | xargs grep -aq $'^caption 9\nUntitled1$' ||
    fail "Esc at the question opened a recipe"

# Both are offered; No drops them.
start_app
BOX=$(wait_window '^Confirm$' 100) || fail "no recovery question after Esc"
QUESTION=$(box_text "$BOX") || fail "the question's text could not be read"
[ "$QUESTION" = "Larnowe was not closed properly. Do you wish to recover 2 unsaved recipes?" ] ||
    fail "after Esc and SIGINT the question reads: $QUESTION"
xdotool windowfocus --sync "$BOX"
keys alt+n
wait_gone '^Confirm$'
xdotool windowfocus --sync "$MAIN_WIN"
[ "$(entries)" -eq 0 ] || fail "No at the question left $(entries) entries"
type_and_signal QUIT 9/10/01 131
APP=$REAL_APP

# A state folder others may write to keeps nothing. The user is told once
# typing has paused, and the box takes none of the keys typed before.
export XDG_STATE_HOME=$WORK/shared-state
mkdir -p -m 0777 "$XDG_STATE_HOME/larnowe"
chmod 0777 "$XDG_STATE_HOME/larnowe"
start_app
keys ctrl+n
sleep 0.5
keys Tab
TYPED="Flour sugar butter eggs milk salt vanilla"
TEXT_DELAY=100 text "$TYPED"
xdotool search --onlyvisible --name '^Error$' >/dev/null 2>&1 && fail "told while typing"
BOX=$(wait_window '^Error$' 60) || fail "not told that the journal keeps nothing"
NOTICE=$(box_text "$BOX") || fail "the notice's text could not be read"
[ "$NOTICE" = "Unsaved changes cannot be kept for recovery in $XDG_STATE_HOME/larnowe/recovery: File access denied." ] ||
    fail "the notice reads: $NOTICE"
xdotool windowfocus --sync "$BOX"
keys Return
wait_gone '^Error$'
xdotool windowfocus --sync "$MAIN_WIN"
[ -z "$(find "$XDG_STATE_HOME" -name '*.entry')" ] || fail "an entry went to a folder others may write to"
keys ctrl+s
wait_window '^Save File As\.\.\.$' >/dev/null || fail "no Save As dialog"
sleep 0.5
keys ctrl+a
text "typed"
keys Return
wait_gone '^Save File As\.\.\.$'
printf '\0\0\0\0%s\0\0\0\0\0\0' "$TYPED" >typed.bin
wait_bytes typed.txt typed.bin || fail "keys typed before the notice were lost"
# Told once: more typing brings no second box.
focus_main
text "!"
sleep 3.5
xdotool search --onlyvisible --name '^Error$' >/dev/null 2>&1 && fail "told twice"
echo "PASS"
