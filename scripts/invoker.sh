# Sourced by run.sh and test.sh. Only installing packages needs root. Started
# through sudo by a normal user, everything else runs as that user, with that
# user's home, so the build folders, larn.ini and the program's state stay
# theirs; started by root itself (CI), everything runs as root. Sets
#   AS_USER     a command prefix, empty when there is no one to switch to
#   USER_HOME   the invoking user's home folder
# and checks that the invoking user can write into the checkout, the current
# folder when sourced. Where the session gives no runtime folder (a root
# console, su) the program gets a private one in /tmp, as Qt would make it
# with a warning.
AS_USER=()
USER_HOME=$HOME

# Prints /tmp/larnowe-runtime-UID, made by the invoking user (AS_USER) when
# missing; fails unless it is that user's own folder, mode 0700.
private_runtime() {
    local dir=/tmp/larnowe-runtime-$1
    [ -e "$dir" ] || "${AS_USER[@]}" mkdir -m 0700 "$dir" 2>/dev/null || true
    [ -d "$dir" ] && [ ! -L "$dir" ] && [ "$(stat -c %u:%a "$dir")" = "$1:700" ] || return 1
    echo "$dir"
}
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ]; then
    if ! invoker=$(getent passwd "$SUDO_USER"); then
        echo "$0: sudo was started by $SUDO_USER, who is not in the user database" >&2
        exit 1
    fi
    invoker_uid=$(cut -d: -f3 <<<"$invoker")
    if [ "$invoker_uid" != 0 ]; then
        USER_HOME=$(cut -d: -f6 <<<"$invoker")
        # runuser sets HOME, USER and LOGNAME; sudo dropped the session's
        # runtime folder, where the session bus is found.
        AS_USER=(runuser -u "$SUDO_USER" --)
        runtime=/run/user/$invoker_uid
        if [ -d "$runtime" ] && [ "$(stat -c %u "$runtime")" = "$invoker_uid" ] ||
            runtime=$(private_runtime "$invoker_uid"); then
            AS_USER+=(env "XDG_RUNTIME_DIR=$runtime")
        fi
        if ! "${AS_USER[@]}" test -w .; then
            echo "$0: $SUDO_USER cannot write into $(pwd -P); run this as its owner, or as root" >&2
            exit 1
        fi
    fi
fi
if [ ${#AS_USER[@]} -eq 0 ] && [ -z "${XDG_RUNTIME_DIR:-}" ] && runtime=$(private_runtime "$(id -u)"); then
    export XDG_RUNTIME_DIR=$runtime
fi

# Gives build folders (paths below the checkout), and the folders they are
# in, back to the invoking user: an earlier run as root through sudo left
# root's files there, which the user's build cannot replace.
reclaim_build_folders() {
    local dir up
    [ ${#AS_USER[@]} -gt 0 ] || return 0
    for dir in "$@"; do
        up=$dir
        while up=$(dirname "$up") && [ "$up" != . ]; do
            [ ! -d "$up" ] || [ "$(stat -c %U "$up")" = "$SUDO_USER" ] ||
                chown --no-dereference "$SUDO_USER:" "$up"
        done
        [ -d "$dir" ] && [ -n "$(find "$dir" ! -user "$SUDO_USER" -print -quit)" ] || continue
        echo "Giving $dir back to $SUDO_USER"
        chown -R --no-dereference "$SUDO_USER:" "$dir"
    done
}
