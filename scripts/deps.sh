#!/usr/bin/env bash
# Installs the Debian packages that are missing, and nothing when all are there.
#   deps.sh run    what building and running the program needs
#   deps.sh test   that plus what building and running the tests and
#                  benchmarks needs
# Installing needs root: run as root, or as a user who may use sudo.
set -euo pipefail

# fonts-dejavu-core is the interface's sans-serif face: without it a minimal
# system draws the whole interface in Liberation Mono.
run_pkgs=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-private-dev libgl-dev libxcb1-dev libqt6svg6
          fonts-liberation fonts-dejavu-core)
test_pkgs=(xvfb xauth x11-utils xdotool xclip imagemagick openbox dbus-daemon
           cups-daemon cups-client cups-filters cups-ipp-utils poppler-utils
           clang clang-format clang-tidy libclang-rt-14-dev desktop-file-utils appstream qt6-wayland weston
           man-db git)
# The test and benchmark libraries (XTEST types into the program), and sudo
# for the test of the scripts under it.
test_build_pkgs=(libgtest-dev libgmock-dev libbenchmark-dev libxcb-xtest0-dev sudo)

case "${1:-run}" in
run) pkgs=("${run_pkgs[@]}") ;;
test) pkgs=("${run_pkgs[@]}" "${test_pkgs[@]}" "${test_build_pkgs[@]}") ;;
*) echo "usage: deps.sh [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        cat >&2 <<MSG
Installing Debian packages needs root, and sudo is not installed.
Either, as root: apt-get install sudo && adduser $(id -un) sudo (then log in again),
or run this command as root.
MSG
        exit 1
    fi
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt (an upgrade at boot, a second checkout's set-up) may hold the
# package lists or dpkg: wait for it rather than fail.
wait_lock=(-o DPkg::Lock::Timeout=600)
for try in 1 2 3 4 5 6; do
    "${as_root[@]}" apt-get "${wait_lock[@]}" update -qq && break
    [ "$try" -lt 6 ] || exit 1
    echo "apt-get update failed; trying again in 10 s" >&2
    sleep 10
done
"${as_root[@]}" apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
