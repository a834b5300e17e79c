#!/usr/bin/env bash
# Installs the build into a prefix of its own and starts the installed
# program: Printer Setup loads the print module from the prefix's library
# folder (not from the build tree), then says there is no default printer.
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
# Debian's multiarch private folder, under any prefix.
triplet=$(gcc -print-multiarch 2>/dev/null || true)
expected=$PREFIX/lib${triplet:+/$triplet}/larnowe/larnowe-print.so
[ "$MODULE" = "$expected" ] || fail "the print module is at $MODULE, not $expected"
[ -e "$PREFIX/bin/larnowe-print.so" ] && fail "a print module beside the installed program"

APP=$PREFIX/bin/larnowe
export CUPS_SERVER=$WORK/no-cups.sock # no print server, so no default printer
start_display
start_app
menu f r
loaded=""
for _ in $(seq 100); do
    loaded=$(awk '/larnowe-print\.so$/ {print $6}' "/proc/$APP_PID/maps" | sort -u)
    [ -n "$loaded" ] && break
    sleep 0.1
done
[ "$loaded" = "$MODULE" ] || fail "Printer Setup loaded '$loaded', not $MODULE"
for _ in $(seq 50); do
    [ "$(xdotool search --onlyvisible --name "$MAIN_TITLE" | wc -l)" -ge 2 ] && break
    sleep 0.1
done
[ "$(xdotool search --onlyvisible --name "$MAIN_TITLE" | wc -l)" -eq 2 ] || fail "no error box after Printer Setup"
shot no-default-printer
keys Return
echo "PASS: the installed program loads $MODULE"
