#!/usr/bin/env bash
# Installs what is missing, builds Larnowe and starts it. The program keeps
# larn.ini in its current folder and its dialogs start there, so it starts in
# the folder you ran this from, or in your home folder when that is inside
# the checkout. Only the installing needs root (see invoker.sh).
set -euo pipefail
start=$(pwd -P)
cd "$(dirname "$0")/.."
checkout=$(pwd -P)
source scripts/invoker.sh
bash scripts/deps.sh run
reclaim_build_folders build/release
"${AS_USER[@]}" cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
"${AS_USER[@]}" cmake --build build/release --target larnowe
case "$start/" in
"$checkout"/*) start=$USER_HOME ;;
esac
cd "$start"
exec "${AS_USER[@]}" "$checkout/build/release/src/larnowe"
