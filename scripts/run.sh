#!/usr/bin/env bash
# Installs what is missing, builds Larnowe and starts it. The program keeps
# larn.ini in its current folder and its dialogs start there, so it starts in
# the folder you ran this from, or in your home folder when that is inside
# the checkout.
set -euo pipefail
start=$(pwd -P)
cd "$(dirname "$0")/.."
checkout=$(pwd -P)
bash scripts/deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release --target larnowe
case "$start/" in
"$checkout"/*) start=~ ;;
esac
cd "$start"
exec "$checkout/build/release/src/larnowe"
