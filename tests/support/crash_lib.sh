# Helpers for the tests that kill a job at each of its file calls and start the program again.
# Source after tmux_lib.sh and e2e_setup. The pair before the job is in $work/old, the pair it
# makes in $work/new, the base it works on in $work/base; $calls lists the traced calls.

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

# kill_at_each_call HALF NAME KILL [ARGS...]: for each call of $calls that the uninterrupted
# run traced in $work/trace, on a fresh base, `KILL CALL N ARGS...` kills the job at the Nth
# such call; the restart must leave the old pair or the new one and no temporary file.
# Bounded: with more than 2 x HALF calls of a kind, only the first HALF and the last HALF.
# NAME (may be empty) begins each line. The points checked are counted in $crash_runs.
kill_at_each_call() {
    local half=$1 name=$2 kill=$3 call count n result
    shift 3
    crash_runs=0
    for call in ${calls//,/ }; do
        count=$(grep -c " $call(" "$work/trace" || true)
        [ "$count" -gt 0 ] || fail "no $call call in the uninterrupted ${name:-run}"
        for ((n = 1; n <= count; n++)); do
            ((count <= 2 * half || n <= half || n > count - half)) || continue
            reset_base
            "$kill" "$call" "$n" "$@"
            restart_and_quit
            if same_pair "$work/old"; then
                result=old
            elif same_pair "$work/new"; then
                result=new
            else
                fail "${name:+$name }killed at $call $n of $count: the base is neither the old pair nor the new one"
            fi
            for tmp in PCHDR.TMP PCMSG.TMP PCPAIR.TMP; do
                [ ! -e "$work/base/$tmp" ] || fail "${name:+$name }killed at $call $n: $tmp left after the restart"
            done
            echo "${name:+$name }killed at $call $n of $count: $result pair"
            crash_runs=$((crash_runs + 1))
        done
    done
}
