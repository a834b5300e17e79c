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
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

skip() {
    echo "SKIP: $*"
    exit 0
}
for tool in cupsd lpadmin lpstat ipptool pdftotext pdftoppm pdfinfo xdotool Xvfb import; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (bash scripts/deps.sh test)"
done
getent group lp >/dev/null || skip "no lp group for the CUPS filters to run as"

# A short path: the socket's name must fit in sun_path.
CUPS_DIR=$(mktemp -d /tmp/larnowe-cups.XXXXXX)
chmod 0755 "$CUPS_DIR"
CUPS_ROOT=$CUPS_DIR/srv
stop_cups() {
    bash "$here/cups/cupsd.sh" stop "$CUPS_ROOT" || true
    mkdir -p "$WORK/cups"
    cp -r "$CUPS_ROOT/log" "$CUPS_ROOT/out" "$WORK/cups/" 2>/dev/null || true
    rm -rf "$CUPS_DIR"
}
trap 'cleanup; stop_cups' EXIT

if ! CUPS_SERVER=$(bash "$here/cups/cupsd.sh" start "$CUPS_ROOT" 2>"$WORK/cupsd-start.log"); then
    cat "$WORK/cupsd-start.log"
    skip "a private cupsd could not be started here (see above)"
fi
export CUPS_SERVER
PRINTER=larnowe-pdf
bash "$here/cups/cupsd.sh" printer "$CUPS_ROOT" "$PRINTER" 2>/dev/null || fail "lpadmin could not add the printer"
lpadmin -d "$PRINTER" || fail "lpadmin could not make the printer the default"
[ "$(lpstat -d)" = "system default destination: $PRINTER" ] || fail "default not set: $(lpstat -d)"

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
focus_main() {
    xdotool windowfocus --sync "$MAIN_WIN" 2>/dev/null || true
}
# The text of a job's document as Qt handed it to the server.
job_text() {
    pdftotext -layout "$CUPS_ROOT/spool/d$(printf '%05d' "$1")-001" -
}
title_count() {
    xdotool search --onlyvisible --name '^Larnowe  Ver 0\.1b$' 2>/dev/null | wc -l
}

TITLE='Pancakes (12/01/99) from: Grandma'
# 96 characters on the Directions line: more than fit across A4 portrait at
# 12 points, fewer than across landscape.
DIRECTIONS='Whisk the flour, the egg and the milk until smooth, rest it, then fry thin pancakes.'

start_display || fail "no display"
start_app

# A new recipe, typed field by field in tab order: Date, Ingredients,
# Directions, Recipe Name, Recipe From. Never saved.
xdotool key ctrl+n
sleep 0.5
xdotool type --delay 5 '12/01/99'
xdotool key Tab
xdotool type --delay 5 '2 cups flour'
xdotool key Return
xdotool type --delay 5 '1 egg'
xdotool key Tab
xdotool type --delay 5 "$DIRECTIONS"
xdotool key Tab
xdotool type --delay 5 'Pancakes'
xdotool key Tab
xdotool type --delay 5 'Grandma'

# Print, two copies.
xdotool key ctrl+p
wait_window '^Print$' >/dev/null || fail "the print dialog did not open"
xdotool key alt+o
sleep 0.7
xdotool key Tab Tab Tab ctrl+a
xdotool type 2
sleep 0.3
shot print-dialog
xdotool key Return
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
xdotool key alt+f
sleep 0.3
xdotool key r
wait_window '^Printer Setup$' >/dev/null || fail "the printer setup dialog did not open"
xdotool key alt+a
sleep 0.2
shot printer-setup
xdotool key Return
sleep 0.5
[ "$(completed_jobs | wc -l)" -eq 2 ] || fail "Printer Setup printed something"
focus_main
xdotool key ctrl+p
wait_window '^Print$' >/dev/null || fail "the print dialog did not open again"
sleep 0.3
xdotool key Return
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
xdotool key alt+f
sleep 0.3
xdotool key r
wait_window '^Printer Setup$' >/dev/null || fail "the printer setup dialog did not open again"
xdotool key alt+o alt+z
sleep 0.2
xdotool type u
sleep 0.2
shot printer-setup-letter
xdotool key Return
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
    xdotool key ctrl+p
    wait_window '^Print$' >/dev/null || fail "the print dialog did not open on Letter ($pass)"
    sleep 0.3
    xdotool key Return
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
    xdotool key Return
    for _ in $(seq 50); do
        [ "$(title_count)" -eq 1 ] && return 0
        sleep 0.1
    done
    fail "$1: the error box did not close"
}
focus_main
xdotool key ctrl+p
expect_no_default "Print without a default printer" no-default-print
focus_main
xdotool key alt+f
sleep 0.3
xdotool key r
expect_no_default "Printer Setup without a default printer" no-default-setup
bash "$here/cups/cupsd.sh" stop "$CUPS_ROOT"
focus_main
xdotool key ctrl+p
expect_no_default "Print with the server gone" no-server-print

[ "$(completed_jobs 2>/dev/null | wc -l)" -le 8 ] || fail "a job was printed without a printer"
echo "PASS: printed through CUPS, printout in $WORK/printout-1.png"
