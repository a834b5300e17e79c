#!/usr/bin/env bash
# Prints a typed recipe through a private CUPS server whose printer writes PDF
# to a file: two copies from the real print dialog, then again after Printer
# Setup switched to landscape, then on US Letter chosen in Printer Setup (the
# printer's default paper is A4), then Print and Printer Setup with no default
# printer left and with the server gone.
#
# The copy count is set by keys: Options >> (Alt+O) opens the copies tab and
# three Tabs lead from the printer list past Properties and the tab bar to the
# copies spin box. Should the dialog's focus chain change, the job count below
# says so.
source "$(dirname "$0")/lib.sh"
TEXT_DELAY=5 # long lines

require ipptool pdftotext pdftoppm pdfinfo xdotool Xvfb import
start_cups

# ipptool reaches the socket through a host name that is the encoded path.
SOCKET_HOST=$(printf '%s' "$CUPS_SERVER" | sed 's|/|%2F|g')
cat >"$WORK/get-jobs.test" <<'IPP'
{
  OPERATION Get-Jobs
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR keyword which-jobs completed
  ATTR keyword requested-attributes job-id,job-name,copies,media,job-state
  DISPLAY job-id
  DISPLAY job-name
  DISPLAY copies
  DISPLAY media
}
IPP
# Completed jobs as "id,name,copies,media" lines, oldest first.
completed_jobs() {
    ipptool -c "ipp://$SOCKET_HOST/printers/$PRINTER" "$WORK/get-jobs.test" 2>/dev/null |
        tail -n +2 | sort -t, -k1n
}
wait_jobs() {
    for _ in $(seq 300); do
        [ "$(completed_jobs | wc -l)" -ge "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
# The text of a job's document as Qt handed it to the server.
job_text() {
    pdftotext -layout "$CUPS_ROOT/spool/d$(printf '%05d' "$1")-001" -
}
title_count() {
    xdotool search --onlyvisible --name "$MAIN_TITLE" 2>/dev/null | wc -l
}

TITLE='Pancakes (12/01/99) from: Grandma'
# 96 characters on the Directions line: more than fit across A4 portrait at
# 12 points, fewer than across landscape.
DIRECTIONS='Whisk the flour, the egg and the milk until smooth, rest it, then fry thin pancakes.'

start_display
start_app

# A new recipe, typed field by field in tab order: Date, Ingredients,
# Directions, Recipe Name, Recipe From. Never saved.
keys ctrl+n
sleep 0.5
text '12/01/99'
keys Tab
text '2 cups flour'
keys Return
text '1 egg'
keys Tab
text "$DIRECTIONS"
keys Tab
text 'Pancakes'
keys Tab
text 'Grandma'

# Print, two copies.
keys ctrl+p
wait_window '^Print$' >/dev/null || fail "the print dialog did not open"
keys alt+o
sleep 0.7
keys Tab Tab Tab ctrl+a
text 2
sleep 0.3
shot print-dialog
keys Return
wait_jobs 2 || fail "two jobs did not complete: $(completed_jobs | tr '\n' ' ')"
sleep 1
[ "$(completed_jobs | wc -l)" -eq 2 ] || fail "expected 2 jobs, got: $(completed_jobs | tr '\n' ' ')"
while IFS=, read -r id name copies _; do
    [ -z "$name" ] || fail "job $id is named '$name'"
    [ -z "$copies" ] || [ "$copies" = 1 ] || fail "job $id asks for $copies copies"
    text=$(job_text "$id")
    for want in "$TITLE" 'Ingredients: 2 cups flour' '1 egg' 'Directions: Whisk the flour,'; do
        grep -qF "$want" <<<"$text" || fail "job $id lacks '$want'"
    done
done < <(completed_jobs)
[ "$(grep -c ' total 1 ' "$CUPS_ROOT/log/page_log")" -eq 2 ] ||
    fail "page_log: $(cat "$CUPS_ROOT/log/page_log")"

OUT=$CUPS_ROOT/out/$PRINTER.pdf
[ -s "$OUT" ] || fail "the printer wrote no file"
pdftotext -layout "$OUT" "$WORK/printout.txt"
grep -qF "$TITLE" "$WORK/printout.txt" || fail "no title line in the printout"
grep -q '^Ingredients: 2 cups flour' "$WORK/printout.txt" || fail "no Ingredients heading"
grep -q '^Directions: Whisk' "$WORK/printout.txt" || fail "no Directions heading"
pdftoppm -png -r 100 -f 1 -l 1 "$OUT" "$WORK/printout"
portrait_lines=$(job_text 1 | grep -c .)

# Printer Setup: landscape. The next printout is wider, so its long line
# breaks later; the dialog now starts from two copies.
focus_main
menu f r
wait_window '^Printer Setup$' >/dev/null || fail "the printer setup dialog did not open"
keys alt+a
sleep 0.2
shot printer-setup
keys Return
sleep 0.5
[ "$(completed_jobs | wc -l)" -eq 2 ] || fail "Printer Setup printed something"
focus_main
keys ctrl+p
wait_window '^Print$' >/dev/null || fail "the print dialog did not open again"
sleep 0.3
keys Return
wait_jobs 4 || fail "the landscape jobs did not complete"
last=$(completed_jobs | tail -1 | cut -d, -f1)
pdfinfo "$CUPS_ROOT/spool/d$(printf '%05d' "$last")-001" | grep -q 'Page size: *842 x 595' ||
    fail "the landscape job is not landscape"
landscape_lines=$(job_text "$last" | grep -c .)
[ "$landscape_lines" -lt "$portrait_lines" ] ||
    fail "landscape lines ($landscape_lines) not fewer than portrait ($portrait_lines)"

# Printer Setup: US Letter, portrait. The print dialog starts from it (its
# Properties page would otherwise start from the printer's A4 and hand that
# back), the jobs ask for Letter and are laid out on it, and the next Print
# keeps it. Typing U in the paper list picks US Letter.
focus_main
menu f r
wait_window '^Printer Setup$' >/dev/null || fail "the printer setup dialog did not open again"
keys alt+o alt+z
sleep 0.2
text u
sleep 0.2
shot printer-setup-letter
keys Return
sleep 0.5
expect_letter_jobs() {
    local id
    wait_jobs "$1" || fail "$2: the jobs did not complete: $(completed_jobs | tr '\n' ' ')"
    for id in $(completed_jobs | tail -2 | cut -d, -f1); do
        pdfinfo "$CUPS_ROOT/spool/d$(printf '%05d' "$id")-001" | grep -q 'Page size: *612 x 792' ||
            fail "$2: job $id is not laid out on US Letter"
        completed_jobs | grep -qi "^$id,.*,[^,]*letter[^,]*\$" ||
            fail "$2: job $id does not ask for Letter: $(completed_jobs | grep "^$id,")"
    done
}
for pass in 1 2; do
    focus_main
    keys ctrl+p
    wait_window '^Print$' >/dev/null || fail "the print dialog did not open on Letter ($pass)"
    sleep 0.3
    keys Return
    expect_letter_jobs $((4 + 2 * pass)) "Letter print $pass"
done

# No default printer: the error box (titled with the application title) and
# no dialog, for Print and for Printer Setup; then with the server gone.
lpadmin -x "$PRINTER"
expect_no_default() {
    for _ in $(seq 50); do
        [ "$(title_count)" -ge 2 ] && break
        sleep 0.1
    done
    [ "$(title_count)" -eq 2 ] || fail "$1: no error box"
    xdotool search --onlyvisible --name '^Print(er Setup)?$' >/dev/null 2>&1 && fail "$1: a dialog opened"
    shot "$2"
    keys Return
    for _ in $(seq 50); do
        [ "$(title_count)" -eq 1 ] && return 0
        sleep 0.1
    done
    fail "$1: the error box did not close"
}
focus_main
keys ctrl+p
expect_no_default "Print without a default printer" no-default-print
focus_main
menu f r
expect_no_default "Printer Setup without a default printer" no-default-setup
stop_cups
focus_main
keys ctrl+p
expect_no_default "Print with the server gone" no-server-print

[ "$(completed_jobs 2>/dev/null | wc -l)" -le 8 ] || fail "a job was printed without a printer"
echo "PASS: printed through CUPS, printout in $WORK/printout-1.png"
