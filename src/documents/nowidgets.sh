#!/bin/sh
# Fails when an object file needs a symbol the Widgets library defines: what
# is built here names no widget class, whichever way a header brought it in.
# Usage: nowidgets.sh WIDGETS_LIBRARY OBJECT...
set -eu
widgets=$1
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
nm -D --defined-only -P "$widgets" | awk '{ sub(/@.*/, "", $1); print $1 }' | sort -u >"$tmp/widgets"
nm -u -P "$@" | awk '$2 == "U" { print $1 }' | sort -u >"$tmp/needed"
comm -12 "$tmp/needed" "$tmp/widgets" >"$tmp/found"
if [ -s "$tmp/found" ]; then
    echo "error: the documents layer uses the Widgets library:" >&2
    c++filt <"$tmp/found" | head -n 20 >&2
    exit 1
fi
