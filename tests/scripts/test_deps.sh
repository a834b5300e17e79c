#!/usr/bin/env bash
# scripts/deps.sh against fake dpkg-query, apt-get and sudo that report every
# package missing and record what would be installed, by whom: the run list
# holds no test library, apt-get runs as root directly or through sudo, and
# without sudo a normal user is told what to do. The cases for root and for
# a normal user run as whichever this is, the other through runuser as nobody.
# Everything nobody runs or writes is in a folder under /tmp, which nobody
# can reach wherever the checkout is (root's home is 0700); it is copied to
# KEEP when the script ends, and removed.
#   test_deps.sh KEEP
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
KEEP=$1
rm -rf "$KEEP"
WORK=$(mktemp -d /tmp/larnowe-deps.XXXXXX)
chmod 0755 "$WORK"
finish() {
    mkdir -p "$KEEP"
    cp -r "$WORK/." "$KEEP/" 2>/dev/null || true
    rm -rf "$WORK"
}
trap finish EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Two fake folders: one with sudo, one without. Each holds only what deps.sh
# calls, so the real sudo cannot be found.
for dir in with-sudo without-sudo; do
    bin=$WORK/$dir
    mkdir -p "$bin"
    for tool in grep id cat; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
    printf '#!/bin/sh\nexit 1\n' >"$bin/dpkg-query"
    printf '#!/bin/sh\necho "$(id -u) apt-get $*" >>"$DEPS_LOG"\n' >"$bin/apt-get"
    chmod 0755 "$bin/dpkg-query" "$bin/apt-get"
done
printf '#!/bin/sh\necho "sudo" >>"$DEPS_LOG"\nexec "$@"\n' >"$WORK/with-sudo/sudo"
chmod 0755 "$WORK/with-sudo/sudo"
install -m 0644 "$ROOT/scripts/deps.sh" "$WORK/deps.sh"
BASH_BIN=$(command -v bash)

# deps.sh ARG as USER ("self" or a user name) with the fake folder BIN; the
# log it leaves and its output go to $WORK/NAME.log and $WORK/NAME.out.
run_deps() {
    local name=$1 arg=$2 user=$3 bin=$4 rc=0
    local log=$WORK/$name.log
    : >"$log"
    chmod 0666 "$log"
    local cmd=(env -i "PATH=$WORK/$bin" "DEPS_LOG=$log" "$BASH_BIN" "$WORK/deps.sh" "$arg")
    if [ "$user" = self ]; then
        "${cmd[@]}" >"$WORK/$name.out" 2>&1 || rc=$?
    else
        runuser -u "$user" -- "${cmd[@]}" >"$WORK/$name.out" 2>&1 || rc=$?
    fi
    echo "$rc"
}

installed() { sed -n 's/^[0-9]* apt-get .*install -y -qq --no-install-recommends //p' "$WORK/$1.log" | tr ' ' '\n'; }

if [ "$(id -u)" -eq 0 ]; then
    root_user=self
    normal_user=nobody
else
    root_user=""
    normal_user=self
    echo "SKIP: the cases as root (not root)"
fi

if [ -n "$root_user" ]; then
    [ "$(run_deps root-run run "$root_user" with-sudo)" = 0 ] || fail "deps.sh run as root: $(cat "$WORK/root-run.out")"
    grep -q '^sudo$' "$WORK/root-run.log" && fail "root went through sudo"
    grep -q '^0 apt-get .*update' "$WORK/root-run.log" || fail "root did not update: $(cat "$WORK/root-run.log")"
    # Another apt holding the lock is waited for.
    grep 'apt-get' "$WORK/root-run.log" | grep -qv 'DPkg::Lock::Timeout=' &&
        fail "an apt-get that does not wait for the lock: $(cat "$WORK/root-run.log")"
    for p in qt6-base-dev cmake g++ ninja-build fonts-liberation fonts-dejavu-core; do
        installed root-run | grep -qx "$p" || fail "deps.sh run does not install $p"
    done
    for p in libgtest-dev libgmock-dev libbenchmark-dev xvfb clang sudo; do
        installed root-run | grep -qx "$p" && fail "deps.sh run installs $p, which only the tests need"
    done

    [ "$(run_deps root-test test "$root_user" with-sudo)" = 0 ] || fail "deps.sh test as root"
    for p in qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb cups-daemon clang-format sudo man-db git; do
        installed root-test | grep -qx "$p" || fail "deps.sh test does not install $p"
    done
fi

# A normal user: through sudo, and without it told how to get it.
[ "$(run_deps user-sudo run "$normal_user" with-sudo)" = 0 ] || fail "deps.sh run through sudo: $(cat "$WORK/user-sudo.out")"
[ "$(head -1 "$WORK/user-sudo.log")" = sudo ] || fail "no sudo before apt-get: $(cat "$WORK/user-sudo.log")"
[ "$(grep -c '^sudo$' "$WORK/user-sudo.log")" = "$(grep -c 'apt-get' "$WORK/user-sudo.log")" ] ||
    fail "an apt-get without sudo: $(cat "$WORK/user-sudo.log")"

rc=$(run_deps user-nosudo run "$normal_user" without-sudo)
[ "$rc" != 0 ] || fail "deps.sh succeeded with packages missing and no sudo"
[ -s "$WORK/user-nosudo.log" ] && fail "apt-get ran without root: $(cat "$WORK/user-nosudo.log")"
grep -q 'apt-get install sudo' "$WORK/user-nosudo.out" && grep -q 'as root' "$WORK/user-nosudo.out" ||
    fail "no advice without sudo: $(cat "$WORK/user-nosudo.out")"

[ "$(run_deps bad-arg tests self with-sudo)" = 2 ] || fail "an unknown argument was taken"
echo "PASS: deps.sh installs the right lists, as root or through sudo"
