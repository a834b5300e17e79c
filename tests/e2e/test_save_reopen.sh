#!/bin/bash
# A recipe typed by hand goes through the real save dialog to disk byte for
# byte, closes, comes back through the real open dialog, and the save
# question on exit writes the edit to the file it came from.
source "$(dirname "$0")/lib.sh" "$@"

printf '1/2/97\0\0Soup\0\0Water\r\nSalt\0\0\0\0Me\0\0' >expected.bin
printf '1/2/97X\0\0Soup\0\0Water\r\nSalt\0\0\0\0Me\0\0' >edited.bin

start_display
start_app
sleep 0.5

# New recipe; Tab goes Date, Ingredients, Directions, Recipe Name, Recipe From.
keys ctrl+n
sleep 0.5
text "1/2/97"
keys Tab
text "Water"
keys Return
text "Salt"
keys Tab Tab
text "Soup"
keys Tab
text "Me"
shot typed

# Save runs Save As: the real dialog proposes the recipe name.
keys ctrl+s
wait_dialog '^Save File As\.\.\.$' >/dev/null
shot save-dialog
keys ctrl+a
text "soup"
keys Return
wait_gone '^Save File As\.\.\.$'
wait_bytes soup.txt expected.bin || fail "soup.txt does not hold the record"

# File > Close: nothing changed since the save, so nothing is asked.
menu f c
sleep 0.5

keys ctrl+o
wait_dialog '^Open File$' >/dev/null
text "soup.txt"
keys Return
wait_gone '^Open File$'
sleep 0.5
shot reopened

# Save As from the reopened window writes the same record again.
keys ctrl+a
wait_dialog '^Save File As\.\.\.$' >/dev/null
keys ctrl+a
text "again"
keys Return
wait_gone '^Save File As\.\.\.$'
wait_bytes again.txt expected.bin || fail "the reopened recipe differs"

# An edit, then File > Exit: the question comes up, Enter answers Yes, and
# the window's own file (again.txt) is written.
text "X"
menu f x
wait_dialog '^Confirm$' >/dev/null
shot question
keys Return
wait_app_exit || fail "the program did not end after Exit"
wait_bytes again.txt edited.bin || fail "the save question did not save to the window's file"
cmp -s soup.txt expected.bin || fail "soup.txt changed"
echo "PASS"
