#!/usr/bin/env bash
# Installs the build into a prefix of its own and starts the installed
# program: Print loads the print module from the prefix's library folder
# (not from the build tree), then says there is no default printer.
#   test_install.sh PROGRAM WORK BUILD_DIR
source "$(dirname "$0")/lib.sh"
BUILD=$3
require Xvfb xdotool

PREFIX=$WORK/prefix
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log"; fail "cmake --install"; }
mapfile -t modules < <(find "$PREFIX" -name larnowe-print.so)
[ ${#modules[@]} -eq 1 ] || fail "expected one print module under $PREFIX, found: ${modules[*]}"
MODULE=${modules[0]}
case "$MODULE" in
"$PREFIX"/lib/*/larnowe/larnowe-print.so | "$PREFIX"/lib/larnowe/larnowe-print.so) ;;
*) fail "the print module is at $MODULE, not in larnowe/ of the library folder" ;;
esac
[ -e "$PREFIX/bin/larnowe-print.so" ] && fail "a print module beside the installed program"

APP=$PREFIX/bin/larnowe
export CUPS_SERVER=$WORK/no-cups.sock # no print server, so no default printer
start_display
start_app
keys ctrl+p
loaded=""
for _ in $(seq 100); do
    loaded=$(awk '/larnowe-print\.so$/ {print $6}' "/proc/$APP_PID/maps" | sort -u)
    [ -n "$loaded" ] && break
    sleep 0.1
done
[ "$loaded" = "$MODULE" ] || fail "Print loaded '$loaded', not $MODULE"
for _ in $(seq 50); do
    [ "$(xdotool search --onlyvisible --name "$MAIN_TITLE" | wc -l)" -ge 2 ] && break
    sleep 0.1
done
[ "$(xdotool search --onlyvisible --name "$MAIN_TITLE" | wc -l)" -eq 2 ] || fail "no error box after Print"
shot no-default-printer
keys Return
echo "PASS: the installed program loads $MODULE"
