#!/usr/bin/env bash
# Builds the Debian package, checks it is hardened as dpkg-buildflags has it
# and that `lintian --pedantic -I` has nothing to say about it, and proves it
# installs and runs on a clean Debian 12: a minbase bookworm root
# gets `apt-get install ./larnowe_*.deb` with no Recommends, so the package's
# Depends alone must bring everything; then the program is started offscreen
# and, with xvfb and xdotool added afterwards, as a real xcb window, where it
# must load its print module from the package. Run as root. Not part of the
# test suite or CI.
#   check-deb.sh            reuse the pristine root cached in build/pkg/chroot
#   check-deb.sh --fresh    bootstrap that root anew
# "A && pass || fail" is meant (pass cannot fail); single-quoted $ is for the root's shell.
# shellcheck disable=SC2015,SC2016
set -uo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PKG="$ROOT/build/pkg"
CACHE="$PKG/chroot/base" # straight from debootstrap, never installed into
RUN="$PKG/chroot/run"    # copy of it for this run
TITLE="Larnowe  Ver 0.1b"
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8

[ "$(id -u)" -eq 0 ] || { echo "check-deb.sh: run as root (debootstrap, chroot, mount)" >&2; exit 2; }
[ "${1:-}" = --fresh ] && rm -rf "$CACHE"

results=()
failed=0
pass() { results+=("PASS  $1"); echo "== PASS: $1"; }
fail() { results+=("FAIL  $1"); echo "== FAIL: $1"; failed=1; }
summary() {
    echo
    echo "================ check-deb summary ================"
    printf '%s\n' "${results[@]}"
    if [ "$failed" -eq 0 ]; then echo "RESULT: PASS"; else echo "RESULT: FAIL"; fi
}
die() { fail "$1"; summary; exit 1; }

mounted=()
unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}"
    done
    mounted=()
}
trap unmount_all EXIT
trap 'exit 130' INT TERM

in_root() { chroot "$RUN" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

# --- 1. Release build and package -------------------------------------------
echo "== Building the package in $PKG"
mkdir -p "$PKG"
cmake --fresh -S "$ROOT" -B "$PKG" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF -DLARNOWE_BENCH=OFF >"$PKG/configure.log" 2>&1 ||
    { cat "$PKG/configure.log"; die "configure"; }
extra=$(ninja -C "$PKG" -t targets all | cut -d: -f1 | grep -E '(^|/)(tst_|test_|bench_|fuzz_)[^/]*$' || true)
[ -z "$extra" ] && pass "the package build has no test or benchmark" || fail "the package build has: $extra"
cmake --build "$PKG" || die "build"
rm -f "$PKG"/larnowe_*.deb
(cd "$PKG" && cpack -G DEB) || die "cpack -G DEB"
debs=("$PKG"/larnowe_*.deb)
[ -f "${debs[0]}" ] && [ ${#debs[@]} -eq 1 ] || die "exactly one larnowe_*.deb from cpack"
DEB=${debs[0]}
pass "package built: $(basename "$DEB"), $(stat -c %s "$DEB") bytes"
echo "Depends: $(dpkg-deb -f "$DEB" Depends)"
echo "Recommends: $(dpkg-deb -f "$DEB" Recommends)"
dpkg-deb -c "$DEB" | awk '{print "  " $6}'

# Debian's multiarch private folder, as the README says, and no ldconfig for it.
MODULE=/usr/lib/$(g++ -print-multiarch)/larnowe/larnowe-print.so
dpkg-deb -c "$DEB" | awk '{print $6}' | grep -qx ".$MODULE" && pass "print module at $MODULE" ||
    fail "print module not at $MODULE"

# Hardened as dpkg-buildflags has it: every compile of the package's build.
unhardened=$(awk '/"command":/ && !(/-D_FORTIFY_SOURCE=2 / && /-fstack-protector-strong / &&
    /-fstack-clash-protection / && /-fcf-protection /)' "$PKG/compile_commands.json" | head -3)
[ -z "$unhardened" ] && pass "every compile has -D_FORTIFY_SOURCE=2 and the stack and CF protection" ||
    fail "compiled without the hardening flags: $unhardened"
for elf in "$PKG/src/larnowe" "$PKG/src/larnowe-print.so"; do
    readelf -d "$elf" | grep -q 'FLAGS.*BIND_NOW' && readelf -lW "$elf" | grep -q GNU_RELRO &&
        pass "$(basename "$elf") links with -z relro -z now" ||
        fail "$(basename "$elf") links without -z relro -z now"
done

command -v lintian >/dev/null || { apt-get update -qq && apt-get install -y -qq --no-install-recommends lintian; } ||
    die "install lintian"
# Everything down to pedantic and informational tags (the hardening ones among
# them) must be clean; README.md lists the deliberate override, which would
# show as unused-override were it no longer needed.
lintian --pedantic -I "$DEB" 2>&1 | grep -v '^running with root privileges is not recommended!$' >"$PKG/lintian.log"
lintian --pedantic -I --show-overrides "$DEB" 2>&1 | grep '^O: ' | sed 's/^/  lintian, overridden: /'
if [ -s "$PKG/lintian.log" ]; then
    sed 's/^/  lintian: /' "$PKG/lintian.log"
    fail "lintian --pedantic -I: $(tr '\n' ';' <"$PKG/lintian.log")"
else
    pass "lintian --pedantic -I: nothing to say"
fi
rm -rf "$PKG/deb-root" && dpkg-deb -x "$DEB" "$PKG/deb-root" || die "dpkg-deb -x"
comments=$(for f in "$PKG/deb-root/usr/bin/larnowe" "$PKG/deb-root$MODULE"; do
    readelf -SW "$f" | grep -q ' \.comment ' && echo "${f#"$PKG/deb-root"}"; done)
[ -z "$comments" ] && pass "no .comment section in the packaged binaries" || fail ".comment left in: $comments"

# --- 2. Clean bookworm root -------------------------------------------------
# The machine's own Debian sources, so no host name lives in this file.
sources=$(apt-get indextargets --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)' \
    'Identifier: Packages' | awk '$1 == "deb" && $3 ~ /^bookworm/ && $4 == "main" {print $2, $3}' | sort -u)
MIRROR=$(awk '$2 == "bookworm" {print $1; exit}' <<<"$sources")
[ -n "$MIRROR" ] || die "a bookworm main source in this machine's apt sources"

if [ ! -x "$CACHE/usr/bin/apt-get" ]; then
    command -v debootstrap >/dev/null || { apt-get update -qq && apt-get install -y -qq debootstrap; } ||
        die "install debootstrap"
    rm -rf "$CACHE"
    mkdir -p "$(dirname "$CACHE")"
    echo "== debootstrap --variant=minbase bookworm from $MIRROR"
    debootstrap --variant=minbase bookworm "$CACHE.part" "$MIRROR" >"$PKG/debootstrap.log" 2>&1 ||
        { tail -30 "$PKG/debootstrap.log"; rm -rf "$CACHE.part"; die "debootstrap"; }
    mv "$CACHE.part" "$CACHE"
fi
# A run that was killed hard may have left its mounts; never delete through one.
awk -v r="$RUN/" 'index($2, r) == 1 {print $2}' /proc/self/mounts | sort -r | xargs -r -n1 umount -l
awk -v r="$RUN/" 'index($2, r) == 1 {f = 1} END {exit !f}' /proc/self/mounts && die "mounts left under $RUN"
rm -rf "$RUN"
cp -a "$CACHE" "$RUN" || die "copy the cached root"
awk '{print "deb " $1 " " $2 " main"}' <<<"$sources" >"$RUN/etc/apt/sources.list"
# Same apt settings as the host for Release dates, in case its mirror is a snapshot.
apt-config dump | grep -E '^Acquire::Check-(Valid-Until|Date) ' >"$RUN/etc/apt/apt.conf.d/99check-deb" || true
cp -L /etc/resolv.conf "$RUN/etc/resolv.conf" 2>/dev/null || true
printf '#!/bin/sh\nexit 101\n' >"$RUN/usr/sbin/policy-rc.d" # no services start in here
chmod 755 "$RUN/usr/sbin/policy-rc.d"
mkdir -p "$RUN/proc" "$RUN/dev/pts"
mount -t proc proc "$RUN/proc" && mounted+=("$RUN/proc") || die "mount /proc"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$RUN/dev/pts" && mounted+=("$RUN/dev/pts") ||
    die "mount /dev/pts"

# --- 3. Install from Depends alone -------------------------------------------
install -m 644 "$DEB" "$RUN/tmp/"
in_root dpkg-query -W -f '${Package}\n' | sort >"$PKG/before.txt"
echo "== apt-get install ./$(basename "$DEB") in the clean root"
if in_root sh -c "apt-get update -qq && cd /tmp && apt-get install -y --no-install-recommends ./$(basename "$DEB")" \
    >"$PKG/install.log" 2>&1; then
    pass "apt-get install ./$(basename "$DEB") (Depends only, no Recommends)"
else
    tail -40 "$PKG/install.log"
    die "apt-get install ./$(basename "$DEB")"
fi
in_root dpkg-query -W -f '${Package}\n' | sort >"$PKG/after.txt"
pulled=$(comm -13 "$PKG/before.txt" "$PKG/after.txt")
echo "Pulled in $(wc -l <<<"$pulled") packages:"
tr '\n' ' ' <<<"$pulled" | fold -s -w 100 | sed 's/^/  /'
echo
in_root dpkg -s larnowe >/dev/null 2>&1 && pass "larnowe registered by dpkg" || fail "larnowe registered by dpkg"

for f in /usr/bin/larnowe "$MODULE" \
    /usr/share/applications/org.example.larnowe.desktop \
    /usr/share/metainfo/org.example.larnowe.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/org.example.larnowe.svg \
    /usr/share/icons/hicolor/{16x16,32x32,48x48,256x256}/apps/org.example.larnowe.png \
    /usr/share/lintian/overrides/larnowe \
    /usr/share/man/man1/larnowe.1.gz /usr/share/doc/larnowe/copyright /usr/share/doc/larnowe/changelog.gz; do
    [ -f "$RUN$f" ] && pass "installed $f" || fail "installed $f"
done
[ -x "$RUN/usr/bin/larnowe" ] || fail "/usr/bin/larnowe is executable"
missing=$(in_root ldd /usr/bin/larnowe 2>&1 | grep 'not found')
[ -z "$missing" ] && pass "ldd finds every library" || fail "ldd: $missing"

# Lines that mean a library or plugin is missing, whatever else Qt says.
BAD='error while loading shared libraries|cannot open shared object|Could not (load|find) the Qt platform plugin|could not connect to display|This application failed to start|Cannot load library'

# --- 4. Offscreen ------------------------------------------------------------
in_root sh -c 'cd "$(mktemp -d)" && QT_QPA_PLATFORM=offscreen timeout 5 larnowe' >"$PKG/offscreen.log" 2>&1
rc=$?
sed 's/^/  offscreen: /' "$PKG/offscreen.log"
if [ "$rc" -eq 124 ] && ! grep -Eq "$BAD" "$PKG/offscreen.log"; then
    pass "offscreen: up until the 5 s timeout (exit 124), no missing library or plugin"
else
    fail "offscreen: exit $rc (124 expected) or a missing library/plugin, see $PKG/offscreen.log"
fi

# --- 5. A real window under Xvfb ---------------------------------------------
# Added only now, so they cannot have supplied anything the install needed.
if in_root apt-get install -y -qq --no-install-recommends xvfb xauth xdotool >"$PKG/xvfb-install.log" 2>&1; then
    # -displayfd: the X server picks a free number (abstract sockets are shared with the host).
    in_root sh -c '
        cd "$(mktemp -d)"
        exec 3>display
        Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >xvfb.log 2>&1 &
        xpid=$!
        for i in $(seq 50); do [ -s display ] && break; sleep 0.1; done
        export DISPLAY=:$(cat display)
        QT_QPA_PLATFORM=xcb larnowe >larnowe.log 2>&1 &
        lpid=$!
        timeout 15 xdotool search --sync --onlyvisible --name "^$1\$" >wid
        found=$?
        sleep 1
        # Printer Setup: the module is loaded, then says there is no default printer.
        xdotool windowfocus --sync "$(head -1 wid)" 2>/dev/null
        xdotool key alt+f
        sleep 0.3
        xdotool key r
        module=0
        for i in $(seq 50); do grep -q " $3\$" /proc/$lpid/maps && { module=1; break; }; sleep 0.1; done
        alive=0; kill -0 $lpid 2>/dev/null && alive=1
        kill $lpid 2>/dev/null; wait $lpid 2>/dev/null
        kill $xpid 2>/dev/null; wait $xpid 2>/dev/null
        sed "s/^/  xcb: /" larnowe.log
        echo "window=$(head -1 wid) found=$found alive=$alive module=$module"
        [ $found -eq 0 ] && [ $alive -eq 1 ] && [ $module -eq 1 ] && ! grep -Eq "$2" larnowe.log
    ' sh "$TITLE" "$BAD" "$MODULE" >"$PKG/xvfb.log" 2>&1
    rc=$?
    cat "$PKG/xvfb.log"
    [ "$rc" -eq 0 ] &&
        pass "xcb under Xvfb: window \"$TITLE\" mapped, $MODULE loaded by Printer Setup, no missing library or plugin" ||
        fail "xcb under Xvfb: window \"$TITLE\" not mapped, module not loaded or errors, see $PKG/xvfb.log"
else
    tail -20 "$PKG/xvfb-install.log"
    fail "install xvfb and xdotool in the root for the window check"
fi

unmount_all
summary
exit "$failed"
