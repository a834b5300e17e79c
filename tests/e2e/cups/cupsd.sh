#!/usr/bin/env bash
# A private CUPS server for the end-to-end tests, listening on a socket only.
#   cupsd.sh start DIR    writes the configuration under DIR, starts cupsd and
#                         waits for it; prints the socket path (CUPS_SERVER)
#   cupsd.sh stop DIR     stops the cupsd started for DIR
#   cupsd.sh printer DIR NAME   adds a PDF printer writing to DIR/out/NAME.pdf
# Started by root, cupsd runs its filters as lp, so every folder they write
# to is group lp, mode 0775, and DIR itself must be reachable by lp. Started
# by anyone else it cannot change user: it and its filters run as that user,
# in that user's own group, and the folders stay theirs.
set -euo pipefail
# cupsd and lpadmin are in /usr/sbin, which a normal user's PATH lacks.
case ":$PATH:" in *:/usr/sbin:*) ;; *) PATH=$PATH:/usr/sbin ;; esac

here=$(cd "$(dirname "$0")" && pwd)
cmd=$1
dir=$2

start() {
    rm -rf "$dir"
    mkdir -p "$dir"/{etc,spool/tmp,cache,state,log,out}
    chmod 0755 "$dir" "$dir/etc"
    local user=lp group=lp system=root
    if [ "$(id -u)" -eq 0 ]; then
        chgrp lp "$dir"/{spool,spool/tmp,cache,state,log,out}
        chmod 0775 "$dir"/{spool,spool/tmp,cache,state,log,out}
    else
        user=$(id -un)
        group=$(id -gn)
        system=$group
    fi
    mkdir -p "$dir/etc/ppd"
    cat >"$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
User $user
Group $group
SystemGroup $system
FileDevice Yes
CONF
    cat >"$dir/etc/cupsd.conf" <<CONF
Listen $dir/cups.sock
Browsing No
DefaultAuthType None
WebInterface No
PreserveJobHistory Yes
PreserveJobFiles Yes
LogLevel info
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
    echo $! >"$dir/cupsd.pid"
    for _ in $(seq 100); do
        if [ -S "$dir/cups.sock" ] && CUPS_SERVER=$dir/cups.sock lpstat -r >/dev/null 2>&1; then
            echo "$dir/cups.sock"
            return 0
        fi
        kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null || break
        sleep 0.1
    done
    echo "cupsd did not start:" >&2
    cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
    return 1
}

stop() {
    [ -f "$dir/cupsd.pid" ] || return 0
    local pid
    pid=$(cat "$dir/cupsd.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    rm -f "$dir/cupsd.pid"
}

printer() {
    local name=$3
    CUPS_SERVER=$dir/cups.sock lpadmin -p "$name" -E -v "file:$dir/out/$name.pdf" \
        -P "$here/larnowe-pdf.ppd"
}

case $cmd in
start) start ;;
stop) stop ;;
printer) printer "$@" ;;
*) echo "usage: $0 start|stop|printer DIR [NAME]" >&2; exit 2 ;;
esac
