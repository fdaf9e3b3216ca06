#!/usr/bin/env bash
# The real program killed at each file write, flush and rename of a Compress (strace's fault
# injection delivers SIGKILL at that call), then started again: the base on disk is always
# either the old pair or the new pair, byte for byte, and no temporary file is left.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux_lib.sh"
source "$here/../support/message_files.sh"
source "$here/../support/crash_lib.sh"
e2e_setup "$@"
command -v strace >/dev/null || { echo "SKIP: strace is not installed"; exit 0; }

export ASAN_OPTIONS=detect_leaks=0
# Enough messages for several writes to each copy, their kept bodies in runs of about 64 KiB:
# some long enough for the system's own copy, the others copied through the buffer.
mkdir "$work/old" "$work/new" "$work/base"
"$build/make_base" "$work/old" 3000 5
long_runs "$work/old" 150

# The program writes the terminal with write(); the copies use pwrite64 and, for the long
# runs of bodies, copy_file_range.
calls=pwrite64,copy_file_range,fsync,rename

# run_compress [STRACE ARGS...]: starts the program (under strace when given), compresses.
# Under an injection the program dies during the Compress; otherwise it quits.
run_compress() {
    tmux -L "$TMUX_SOCKET" kill-session -t e2e 2>/dev/null || true
    start_pane 80 25 env -C "$work/base" TERM=xterm-256color PCPLUS="$work/base" "$@" "$papyron"
    wait_for "Select a message and a menu operation" 10
    send c
    wait_for "Press Y or N"
    send y
}

# The expected new pair, from a run that is not interrupted; it also counts the calls.
reset_base
run_compress strace -f -o "$work/trace" -e trace=$calls
wait_for "Select a message and a menu operation" 10
send q
[ "$(wait_exit 10)" = 0 ] || fail "the uninterrupted run failed"
cp "$work/base/pcplus.hdr" "$work/base/pcplus.msg" "$work/new/"
same_pair "$work/old" && fail "the uninterrupted Compress changed nothing"
[ "$(stat -c %s "$work/new/pcplus.hdr")" -gt 0 ] || fail "the new header file is empty"

# The Compress killed at the Nth such call; the program dies during it.
kill_compress_at() {
    run_compress strace -f -o /dev/null -e trace=$calls -e inject=$1:signal=SIGKILL:when=$2
    wait_exit 20 >/dev/null
}

# At most 12 points of each kind, the last ones included.
kill_at_each_call 6 "" kill_compress_at
echo "$crash_runs crash points checked"

# Killed between the two renames, then a board appends twice (its bodies go to the new text
# file at the path, its records to the old header file): the next start keeps every message,
# the board's numbered after the kept ones, and the operator can work.
reset_base
run_compress strace -f -o /dev/null -e trace=rename -e inject=rename:signal=SIGKILL:when=2
wait_exit 20 >/dev/null
[ -e "$work/base/PCHDR.TMP" ] || fail "the kill did not fall between the renames"
"$build/board_sim" "$work/base" 2 0 >/dev/null
restart_and_quit
records=$(($(stat -c %s "$work/new/pcplus.hdr") / 128))
[ "$(stat -c %s "$work/base/pcplus.hdr")" = $(((records + 2) * 128)) ] ||
    fail "after the kill and the board's appends: a header file of $(stat -c %s "$work/base/pcplus.hdr") bytes"
cmp -s -n $((records * 128)) "$work/base/pcplus.hdr" "$work/new/pcplus.hdr" || fail "the kept records changed"
number_at() { od -An -tu2 -j $((($1 - 1) * 128)) -N 2 "$work/base/pcplus.hdr" | tr -d ' '; }
[ "$(number_at $((records + 2)))" = $((records + 2)) ] || fail "the board's last record holds $(number_at $((records + 2)))"
[ "$(tail -c 42 "$work/base/pcplus.msg" | tr '\r' '|')" = "BOARD 1|from a callerBOARD 2|from a caller" ] ||
    fail "the board's bodies: $(tail -c 42 "$work/base/pcplus.msg")"
[ ! -e "$work/base/PCHDR.TMP" ] || fail "PCHDR.TMP left after the recovery"
echo "killed between the renames, then two board appends: every message kept"
