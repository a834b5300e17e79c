#!/bin/bash
# Saves killed half-way, under a fault layer that slows every write into the
# recipes' folder (and, for the second, lets no new file be made there):
# a save that replaces the file leaves nothing beside it; a save in place is
# undone at the next start, which says so before the recovery question, and
# leaves neither the safety copy nor anything beside the recipe.
LAYER=$3
source "$(dirname "$0")/lib.sh" "$@"

RECIPES=$WORK/recipes
STATE=$XDG_STATE_HOME/larnowe
MARK=$WORK/writing
mkdir -p "$RECIPES"
# Five fields, the Directions 2 MiB of short lines: the save writes it in
# several pieces.
{
    printf '1/2/97\0\0Soup\0\0Water\0\0'
    for _ in $(seq 32768); do printf '%s\r\n' "Stir the pot slowly, then stir it once again, slowly as ever."; done
    printf '\0\0Me\0\0'
} >"$RECIPES/soup.txt"
cp "$RECIPES/soup.txt" original.bin

# Opens soup.txt, types into its Date, and saves it under the fault layer
# (with $1 "readonly", in a folder that takes no new files); kills the
# program once the save is writing.
save_and_kill() {
    rm -f "$MARK"
    export LD_PRELOAD=$LAYER LARNOWE_FAULT_SLOW=$RECIPES LARNOWE_FAULT_MARK=$MARK
    [ "${1:-}" = readonly ] && export LARNOWE_FAULT_READONLY=$RECIPES
    start_app
    unset LD_PRELOAD LARNOWE_FAULT_SLOW LARNOWE_FAULT_MARK LARNOWE_FAULT_READONLY
    sleep 0.5
    keys ctrl+o
    wait_dialog '^Open File$' >/dev/null
    text "$RECIPES/soup.txt"
    keys Return
    wait_gone '^Open File$'
    sleep 1
    # Under load the keyboard may not be back from the dialog yet: a key typed
    # then is lost.
    focus_main
    text "X"
    # The journal has the edit before the save starts.
    sleep 1.5
    keys ctrl+s
    for _ in $(seq 100); do
        [ -e "$MARK" ] && break
        sleep 0.05
    done
    [ -e "$MARK" ] || fail "the save did not start writing"
    kill -9 "$APP_PID"
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=
}

start_display

save_and_kill
cmp -s "$RECIPES/soup.txt" original.bin || fail "a save beside the file changed it when killed"
left=$(ls -A "$RECIPES")
[ "$left" = "soup.txt" ] || fail "a killed save left beside the recipe: $left"
# Its edit is not asked about in the next run.
rm -rf "$STATE/recovery"

save_and_kill readonly
cmp -s "$RECIPES/soup.txt" original.bin && fail "the save in place was not under way when killed"
ls "$STATE"/*.note >/dev/null 2>&1 || fail "no safety copy while the save in place was under way"

# The next start, without the layer: the file is whole before anything asks.
start_app
BOX=$(wait_window '^Error$' 100) || fail "no message about the interrupted save"
cmp -s "$RECIPES/soup.txt" original.bin || fail "soup.txt was not put back"
sleep 0.5
shot interrupted-save
said=$(box_text "$BOX") || fail "the message's text could not be read"
[ "$said" = "An interrupted save was undone: $RECIPES/soup.txt is as it was before that save." ] ||
    fail "the message reads: $said"
xdotool windowfocus --sync "$BOX"
keys Return
wait_gone '^Error$'
wait_window '^Confirm$' 100 >/dev/null || fail "no recovery question after the message"
left=$(ls -A "$RECIPES")
[ "$left" = "soup.txt" ] || fail "left beside the recipe: $left"
copies=$(find "$STATE" -maxdepth 1 -type f | wc -l)
[ "$copies" -eq 0 ] || fail "left in the state folder: $(ls -A "$STATE")"
echo "PASS"
