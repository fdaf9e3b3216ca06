#!/usr/bin/env bash
# The real program in tmux on a generated base: page through the list, mark a message
# deleted and private, quit; the flags byte on disk and the terminal afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux_lib.sh"
e2e_setup "$@"

"$build/make_base" "$work" 60 7
cp "$work/pcplus.hdr" "$work/before.hdr"
cp "$work/pcplus.msg" "$work/before.msg"

export ASAN_OPTIONS=detect_leaks=0
start_pane 80 25 env -C "$work" TERM=xterm-256color PCPLUS="$work" "$papyron"
wait_for "Select a message and a menu operation"
[[ "$(row 4)" == "║     1 "* ]] || fail "message 1 on the first list row: $(row 4)"

# PgDn: the page from 20; Down twice: message 22; D and P mark it.
send NPage
wait_for "║    20 "
send Down Down d p
sleep 0.3
line=$(row 6)
[[ "$line" == "║    22 "*" P D ║" ]] || fail "marks on message 22: $line"

# End shows the last message on row 22; Home goes back to the top.
send End
wait_for "║    60 "
send Home
wait_for "║     1 "

send q
status=$(wait_exit 15)
[ "$status" = 0 ] || fail "exit status $status"

flags=$(od -An -tu1 -j $((21 * 128 + 8)) -N1 "$work/pcplus.hdr" | tr -d ' ')
before=$(od -An -tu1 -j $((21 * 128 + 8)) -N1 "$work/before.hdr" | tr -d ' ')
[ "$flags" = $((before ^ 3)) ] || fail "flags byte: $before became $flags"
cmp -s "$work/pcplus.msg" "$work/before.msg" || fail "the text file changed"
# Every other byte of the header file is as it was.
cmp -l "$work/pcplus.hdr" "$work/before.hdr" | awk '{print $1}' | grep -qvx $((21 * 128 + 9)) &&
    fail "header bytes other than the flags changed"

# A message file that can be neither opened nor created (here a directory stands where the
# header file would go): the terminal is put back, one line on standard error, status 1.
bad=$work/bad
mkdir -p "$bad/pcplus.hdr"
tmux -L "$TMUX_SOCKET" kill-session -t e2e 2>/dev/null || true
start_pane 80 25 env -C "$bad" -u PCPLUS TERM=xterm-256color sh -c "'$papyron' 2>'$bad/err'"
status=$(wait_exit 15)
[ "$status" = 1 ] || fail "a file that cannot be opened: exit status $status, not 1"
[ "$(wc -l <"$bad/err")" = 1 ] || fail "expected one line on standard error: $(cat "$bad/err")"
grep -q "pcplus.hdr" "$bad/err" || fail "the message names the file: $(cat "$bad/err")"
left=$(screen_text | grep -v "^Pane is dead" | tr -d ' \n')
[ -z "$left" ] || fail "the terminal was not put back: $left"

echo "1 passed, 0 failed"
