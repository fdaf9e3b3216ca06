#!/usr/bin/env bash
# Two programs on one base in tmux: one compresses while the other shows a page of the old
# files; the other's next mark is refused and its page drawn afresh, its next mark and Save
# land on the messages it then shows and on the number after the last one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux_lib.sh"
e2e_setup "$@"

export ASAN_OPTIONS=detect_leaks=0
base_of 40 3

# The first program runs in the library's session; the second in one of its own.
start_pane 80 25 env -C "$base" TERM=xterm-256color PCPLUS="$base" "$papyron"
tmux -L "$TMUX_SOCKET" new-session -d -s second -x 80 -y 25 \
    env -C "$base" TERM=xterm-256color PCPLUS="$base" "$papyron"
second_text() { tmux -L "$TMUX_SOCKET" capture-pane -p -t second; }
second_row() { second_text | sed -n "${1}p"; }
send_second() { tmux -L "$TMUX_SOCKET" send-keys -t second "$@"; }
wait_second() {
    pane_shows second "$1" 10 && return 0
    second_text >&2
    fail "the second program: timed out waiting for: $1"
}
wait_for "$ready" 10
wait_second "$ready"

u() { od -An -t"u$2" -j "$1" -N "$2" "$base/pcplus.hdr" | tr -d ' '; }
flags_of() { u $((($1 - 1) * 128 + 8)) 1; }
deleted=0
for ((n = 1; n <= 40; n++)); do (($(flags_of "$n") & 2)) && deleted=$((deleted + 1)); done
[ "$deleted" -gt 0 ] || fail "the generated base has no message marked deleted"
count=$((40 - deleted))

# The second program stands on message 2; the first compresses.
send_second Down
send c
wait_for "Press Y or N"
send y
wait_for "$ready" 20
[ $(($(stat -c %s "$base/pcplus.hdr") / 128)) = "$count" ] || fail "the Compress left $(($(stat -c %s "$base/pcplus.hdr") / 128)) messages"
cp "$base/pcplus.hdr" "$work/compressed.hdr"

# The second program's D: its page shows the old files, so nothing is written and the page
# is drawn again from the new ones.
send_second d
for ((i = 0; i < 100; i++)); do
    [ "$(second_row 4)" = "$(row 4)" ] && break
    sleep 0.05
done
[ "$(second_row 4)" = "$(row 4)" ] || fail "the second page was not redrawn: $(second_row 4) / $(row 4)"
cmp -s "$base/pcplus.hdr" "$work/compressed.hdr" || fail "a mark was written on a page of the old files"

# Now the mark lands on the message the second program shows as current.
before=$(flags_of 2)
send_second d
for ((i = 0; i < 100; i++)); do
    [ "$(flags_of 2)" != "$before" ] && break
    sleep 0.05
done
[ "$(flags_of 2)" = $((before ^ 2)) ] || fail "the mark of message 2: flags $before became $(flags_of 2)"

# Both save a message: each takes the number after the last one on disk.
save_in() {
    local send_to=$1 wait_in=$2 text=$3
    $send_to a
    $wait_in "Enter message information or press ESC to exit"
    tmux -L "$TMUX_SOCKET" send-keys -t "$4" -l "two"
    $send_to Enter
    tmux -L "$TMUX_SOCKET" send-keys -t "$4" -l "instances"
    $send_to Enter
    $wait_in "Private?"
    $send_to n
    $wait_in "Press F1 for help"
    tmux -L "$TMUX_SOCKET" send-keys -t "$4" -l "$text"
    $send_to Escape
    $wait_in "Press C, S, or A"
    $send_to s
}
wait_first() { wait_for "$1" 10; }
save_in send wait_first "Saved by the first program." e2e
wait_for "║    $((count + 1)) " 10
save_in send_second wait_second "Saved by the second program." second
wait_second "║    $((count + 2)) "
send q
send_second q
[ "$(wait_exit 10)" = 0 ] || fail "the first program did not end cleanly"

[ "$(stat -c %s "$base/pcplus.hdr")" = $(((count + 2) * 128)) ] || fail "header file of $(stat -c %s "$base/pcplus.hdr") bytes"
for ((n = 1; n <= count + 2; n++)); do
    [ "$(u $(((n - 1) * 128)) 2)" = "$n" ] || fail "record $n holds number $(u $(((n - 1) * 128)) 2)"
done
body_of() {
    local at=$((($1 - 1) * 128))
    dd if="$base/pcplus.msg" bs=1 skip="$(u $((at + 2)) 4)" count="$(u $((at + 6)) 2)" 2>/dev/null
}
[ "$(body_of $((count + 1)))" = "Saved by the first program." ] || fail "message $((count + 1)): $(body_of $((count + 1)))"
[ "$(body_of $((count + 2)))" = "Saved by the second program." ] || fail "message $((count + 2)): $(body_of $((count + 2)))"
[ "$(ls -A "$base" | tr '\n' ' ')" = "pcplus.hdr pcplus.msg " ] || fail "files beside the base: $(ls -A "$base")"
echo "1 passed, 0 failed"
