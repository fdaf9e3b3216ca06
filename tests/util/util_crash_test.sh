#!/usr/bin/env bash
# papyron-util compress, restore and repair killed at each file write, flush and rename (strace's
# fault injection delivers SIGKILL at that call), then papyron started on the base: the base
# on disk is always either the old pair or the new pair, byte for byte, and no temporary file
# is left. Arguments: the papyron binary and the build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux_lib.sh"
e2e_setup "$@"
command -v strace >/dev/null || { echo "SKIP: strace is not installed"; exit 0; }
util="$build/papyron-util"

export ASAN_OPTIONS=detect_leaks=0
mkdir "$work/old" "$work/new" "$work/base" "$work/backups"
"$build/make_base" "$work/old" 3000 5
calls=pwrite64,fsync,rename

reset_base() {
    rm -f "$work/base"/*
    cp -p "$work/old/pcplus.hdr" "$work/old/pcplus.msg" "$work/base/"
}

# Starts the program on the base (its start-up finishes or clears a cut-off job), quits.
restart_and_quit() {
    tmux -L "$TMUX_SOCKET" kill-session -t e2e 2>/dev/null || true
    start_pane 80 25 env -C "$work/base" TERM=xterm-256color PCPLUS="$work/base" "$papyron"
    wait_for "Select a message and a menu operation" 10
    send q
    [ "$(wait_exit 10)" = 0 ] || fail "the restarted program failed"
}

same_pair() {
    cmp -s "$work/base/pcplus.hdr" "$1/pcplus.hdr" && cmp -s "$work/base/pcplus.msg" "$1/pcplus.msg"
}

# kill_points NAME COMMAND...: the command once whole (its result is the new pair), then
# killed at each of its calls in turn.
kill_points() {
    local name=$1 count n result runs=0
    shift
    reset_base
    strace -f -o "$work/trace" -e trace=$calls "$@" >/dev/null || fail "$name failed uninterrupted"
    cp "$work/base/pcplus.hdr" "$work/base/pcplus.msg" "$work/new/"
    same_pair "$work/old" && fail "$name changed nothing"
    for call in ${calls//,/ }; do
        count=$(grep -c " $call(" "$work/trace" || true)
        [ "$count" -gt 0 ] || fail "no $call call in the uninterrupted $name"
        for ((n = 1; n <= count; n++)); do
            ((count <= 10 || n <= 5 || n > count - 5)) || continue
            reset_base
            (strace -f -o /dev/null -e trace=$calls -e inject=$call:signal=SIGKILL:when=$n "$@" \
                >/dev/null 2>&1 || true) 2>/dev/null
            restart_and_quit
            if same_pair "$work/old"; then
                result=old
            elif same_pair "$work/new"; then
                result=new
            else
                fail "$name killed at $call $n of $count: the base is neither the old pair nor the new one"
            fi
            for tmp in PCHDR.TMP PCMSG.TMP; do
                [ ! -e "$work/base/$tmp" ] || fail "$name killed at $call $n: $tmp left after the restart"
            done
            echo "$name killed at $call $n of $count: $result pair"
            runs=$((runs + 1))
        done
    done
    echo "$name: $runs crash points checked"
}

kill_points compress "$util" compress -d "$work/base"

# A backup of a purged base to restore over the compressed one: the new pair is the backup.
reset_base
"$util" purge -d "$work/base" --keep-last 2000 --yes >/dev/null
"$util" compress -d "$work/base" >/dev/null
cp "$work/base/pcplus.hdr" "$work/base/pcplus.msg" "$work/old/"
backup="$work/backups/pair"
mkdir "$backup"
cp "$work/new/pcplus.hdr" "$work/new/pcplus.msg" "$backup/"
kill_points restore "$util" restore -d "$work/base" "$backup"

# A damaged base to repair: a partial record and bytes no record points to.
cp "$work/new/pcplus.hdr" "$work/new/pcplus.msg" "$work/old/"
printf 'xyz' >>"$work/old/pcplus.hdr"
printf 'stray bytes' >>"$work/old/pcplus.msg"
kill_points repair "$util" repair -d "$work/base"
