#!/usr/bin/env bash
# Takes the README's screenshots of the real program, driven by the keyboard
# under Xvfb and openbox at 1280x800:
#   bash scripts/screenshots.sh [PATH/TO/larnowe]
# Without a path it builds build/release (or $LARNOWE_BUILD_DIR) first.
# Writes main-window.png, options.png, confirm.png and printed-page.png to
# docs/screenshots/, and options-200.png, error-200.png and confirm-200.png
# with the program at QT_SCALE_FACTOR=2. The printed page comes from a
# private CUPS server whose printer writes PDF to a file, as in
# tests/e2e/test_print_cups.sh, so it runs as root like that test. Needs `bash scripts/deps.sh test`; not part of
# the test suite.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
e2e=$root/tests/e2e
out=$root/docs/screenshots
convert=/usr/bin/convert # /usr/local/bin/convert may be a stand-in

for tool in Xvfb openbox xdotool xprop xwininfo import pdftoppm cupsd lpadmin "$convert"; do
    command -v "$tool" >/dev/null ||
        { echo "$tool is missing: run bash scripts/deps.sh test" >&2; exit 1; }
done

if [ $# -ge 1 ]; then
    app=$1
else
    build=${LARNOWE_BUILD_DIR:-$root/build/release}
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build" --target larnowe
    app=$build/src/larnowe
fi
[ -x "$app" ] || { echo "no program at $app" >&2; exit 1; }

# A short path: the CUPS socket's name must fit in sun_path. lib.sh makes the
# folder anew and starts the program in it, so larn.ini and the recipes land
# there, never in the source tree.
work=$(mktemp -d /tmp/larnowe-shots.XXXXXX)
source "$e2e/lib.sh" "$app" "$work"
chmod 0755 "$WORK" # the CUPS filters run as lp
CUPS_ROOT=$WORK/cups
PRINTER=larnowe-pdf

finish() {
    local rc=$?
    cleanup
    [ -n "${WM_PID:-}" ] && kill "$WM_PID" 2>/dev/null || true
    bash "$e2e/cups/cupsd.sh" stop "$CUPS_ROOT" 2>/dev/null || true
    if [ "$rc" -ne 0 ]; then
        echo "failed; logs and screenshots kept in $WORK" >&2
    else
        rm -rf "$WORK"
    fi
}
trap finish EXIT
mkdir -p "$out"

# keys, text and wait_gone come from lib.sh; the pictures' text types faster.
TEXT_DELAY=20

# Waits up to 10 s for a file to exist and hold something.
wait_file() {
    for _ in $(seq 100); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    fail "no file $1"
}

# Crops a screenshot of the whole screen to window $1 with its frame, into
# docs/screenshots/$2.png, as a small palette PNG.
window_shot() {
    local id=$1 name=$2 x y w h l r t b
    x=$(xwininfo -id "$id" | sed -n 's/^ *Absolute upper-left X: *//p')
    y=$(xwininfo -id "$id" | sed -n 's/^ *Absolute upper-left Y: *//p')
    w=$(xwininfo -id "$id" | sed -n 's/^ *Width: *//p')
    h=$(xwininfo -id "$id" | sed -n 's/^ *Height: *//p')
    # openbox gives its frame as left, right, top, bottom.
    read -r l r t b < <(xprop -id "$id" _NET_FRAME_EXTENTS | tr -d , | awk '{print $3, $4, $5, $6}')
    import -window root "$WORK/screen.png"
    "$convert" "$WORK/screen.png" -crop "$((w + l + r))x$((h + t + b))+$((x - l))+$((y - t))" \
        +repage -strip -colors 256 -define png:compression-level=9 "PNG8:$out/$name.png"
}

# The printer first: the program asks for the default printer when Print runs.
CUPS_SERVER=$(bash "$e2e/cups/cupsd.sh" start "$CUPS_ROOT") ||
    { echo "the private CUPS server did not start" >&2; exit 1; }
export CUPS_SERVER
bash "$e2e/cups/cupsd.sh" printer "$CUPS_ROOT" "$PRINTER" 2>/dev/null # "drivers are deprecated"
lpadmin -d "$PRINTER"

# A second recipe on disk, in the record format: each field and two NULs.
printf '%s\0\0' '2 February 2024' 'Tomato Soup' \
    $'2 lb ripe tomatoes\r\n1 onion, chopped\r\n2 cloves garlic\r\n2 cups vegetable stock\r\nSalt and pepper' \
    'Soften the onion and garlic in a little oil, add the tomatoes and the stock and simmer for 20 minutes. Blend until smooth and season to taste.' \
    'The market stall on Saturday' >"$WORK/Tomato Soup.txt"

start_display
openbox >"$WORK/openbox.log" 2>&1 &
WM_PID=$!
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
# Nothing under the pointer wants a hint or a hover highlight.
xdotool mousemove 1279 799
start_app
sleep 1

# Open the soup: the open dialog starts in the current folder.
keys ctrl+o
wait_window '^Open File$' >/dev/null || fail "the open dialog did not open"
sleep 0.5
text 'Tomato Soup.txt'
keys Return
wait_gone '^Open File$'
sleep 0.5

# A new recipe, typed in tab order: Date, Ingredients, Directions, Recipe
# Name, Recipe From.
keys ctrl+n
sleep 0.5
text '9 March 2024'
keys Tab
first=1
while IFS= read -r line; do
    [ "$first" = 1 ] || keys Return
    first=0
    text "$line"
done <<'INGREDIENTS'
1 1/2 cups plain flour
3 1/2 tsp baking powder
1 tbsp sugar
1/4 tsp salt
1 1/4 cups milk
1 egg
3 tbsp butter, melted
INGREDIENTS
keys ctrl+Home
keys Tab
text 'Sift the flour, baking powder, sugar and salt into a bowl. Make a well in the centre, pour in the milk, the egg and the melted butter, and whisk until smooth. Heat a lightly oiled pan over a medium-high heat, pour in about 1/4 cup of batter for each pancake and cook until bubbles form on top, then turn it and brown the other side.'
keys ctrl+Home
keys Tab
text 'Pancakes'
keys Tab
text 'Grandma Ruth'
# Back to the name, so the window scrolls up to the top row again.
keys shift+Tab

# Save: a new recipe goes through Save As, which proposes its name.
keys ctrl+s
wait_window '^Save File As\.\.\.$' >/dev/null || fail "the save dialog did not open"
sleep 0.5
keys Return
wait_gone '^Save File As\.\.\.$'
wait_file "$WORK/Pancakes.txt"

# Window > Tile: the active recipe takes the top row.
keys alt+w
sleep 0.3
keys t
sleep 1
window_shot "$MAIN_WIN" main-window

# File > Options...: a print font, colour, size and title style. The focus
# starts at Cancel, as OK and Apply are disabled until something changes;
# Tab leads past the three check boxes to the font, colour, size and title
# style.
keys alt+f
sleep 0.3
keys t
options=$(wait_window '^Options for Larnowe$') || fail "the options dialog did not open"
sleep 0.5
keys Tab Tab Tab Tab
text 'Liberation Serif'
keys Tab
text 'Maroon'
keys Tab Up Up Up Up Tab
text 'Bold'
sleep 0.5
window_shot "$options" options
# Tab on to OK past Apply and Cancel; no button takes Enter, Space presses it.
keys Tab Tab Tab space
wait_gone '^Options for Larnowe$'
sleep 0.5

# Print the active recipe: Enter confirms the print dialog for one copy.
keys ctrl+p
wait_window '^Print$' >/dev/null || fail "the print dialog did not open"
sleep 0.5
keys Return
wait_gone '^Print$'
pdf=$CUPS_ROOT/out/$PRINTER.pdf
wait_file "$pdf"
for _ in $(seq 100); do
    [ -z "$(lpstat -o 2>/dev/null)" ] && break
    sleep 0.1
done
pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$pdf" "$WORK/page"
"$convert" "$WORK/page.png" -bordercolor '#9a9a9a' -border 1 -strip -colors 256 \
    -define png:compression-level=9 "PNG8:$out/printed-page.png"

# The save question for a changed recipe, in the Confirm box; Esc answers No.
keys ctrl+n
sleep 0.5
text '10 March 2024'
keys alt+f
sleep 0.3
keys c
confirm=$(wait_window '^Confirm$') || fail "the save question did not come"
sleep 0.5
window_shot "$confirm" confirm
keys Escape
wait_gone '^Confirm$'
sleep 0.5

keys alt+f
sleep 0.3
keys x
wait_app_exit >/dev/null || true

# At 200 %: the options dialog and the two signs a message box shows, which
# must be drawn for twice the pixels, not blown up.
printf 'not a recipe\n' >"$WORK/Shopping list.txt"
QT_SCALE_FACTOR=2 start_app
sleep 1
keys alt+f
sleep 0.3
keys t
options=$(wait_window '^Options for Larnowe$') || fail "the options dialog did not open at 200 %"
sleep 0.5
window_shot "$options" options-200
keys space # Cancel has the focus
wait_gone '^Options for Larnowe$'
sleep 0.5

# The stop sign: a file that is not a recipe.
keys ctrl+o
wait_window '^Open File$' >/dev/null || fail "the open dialog did not open at 200 %"
sleep 0.5
text 'Shopping list.txt'
keys Return
wait_gone '^Open File$'
error=$(wait_window '^Error$') || fail "no error box for a file that is not a recipe"
sleep 0.5
window_shot "$error" error-200
keys Return
wait_gone '^Error$'
sleep 0.5

# The question sign: the save question.
keys ctrl+n
sleep 0.5
text '10 March 2024'
keys alt+f
sleep 0.3
keys c
confirm=$(wait_window '^Confirm$') || fail "the save question did not come at 200 %"
sleep 0.5
window_shot "$confirm" confirm-200
keys Escape
wait_gone '^Confirm$'
sleep 0.5
keys alt+f
sleep 0.3
keys x
wait_app_exit >/dev/null || true
ls -l "$out"
