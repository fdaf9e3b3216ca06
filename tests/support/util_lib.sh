# Helpers for the shell tests of papyron-util. Source this file, then call util_setup.

# util_setup BUILD_DIR: the build directory as an absolute path in $build, the tool in $util,
# and a scratch directory in $work, removed when the script ends (with $holder, a program the
# test keeps running in the background, if it set one). A script that sourced tmux_lib.sh and
# ran e2e_setup keeps that scratch directory and its cleanup.
util_setup() {
    build=$(realpath "$1")
    util="$build/papyron-util"
    holder=
    if [ -z "${work:-}" ]; then
        work=$(mktemp -d)
        trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
    fi
    type fail >/dev/null 2>&1 || fail() { echo "FAIL: $*" >&2; exit 1; }
}

# expect STATUS COMMAND...: runs the tool on COMMAND (standard input from $INPUT, else
# /dev/null), keeping its output in $work/out and $work/err. The exit status must be STATUS;
# below 2 (done, or nothing found) nothing may go to standard error.
expect() {
    local want=$1 got=0
    shift
    "$util" "$@" <"${INPUT:-/dev/null}" >"$work/out" 2>"$work/err" || got=$?
    [ "$got" = "$want" ] || fail "papyron-util $* exited $got, not $want: $(cat "$work/err")"
    if [ "$want" -lt 2 ] && [ -s "$work/err" ]; then fail "papyron-util $* wrote to standard error"; fi
    return 0
}

# has FILE TEXT: $work/FILE (out or err) holds TEXT.
has() { grep -qF -- "$2" "$work/$1" || fail "no '$2' in $1: $(cat "$work/$1")"; }
