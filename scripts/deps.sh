#!/usr/bin/env bash
# Installs the Debian packages that are missing, and nothing when all are there.
#   deps.sh run    what building and running the program needs
#   deps.sh test   that plus what the test suite needs
set -euo pipefail

run_pkgs=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libxcb1-dev libqt6svg6
          fonts-liberation libgtest-dev libgmock-dev libbenchmark-dev)
test_pkgs=(xvfb xauth x11-utils xdotool xclip imagemagick openbox dbus-daemon
           cups-daemon cups-client cups-filters cups-ipp-utils poppler-utils
           clang clang-format libclang-rt-14-dev desktop-file-utils appstream qt6-wayland weston
           libxcb-xtest0-dev)

pkgs=("${run_pkgs[@]}")
[ "${1:-run}" = test ] && pkgs+=("${test_pkgs[@]}")

missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
