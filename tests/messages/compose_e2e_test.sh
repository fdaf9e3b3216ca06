#!/usr/bin/env bash
# The real program in tmux on a generated base: Add a message with a two-paragraph text,
# Save it, View it, quit; then the new record and its body on disk.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux_lib.sh"
e2e_setup "$@"

count=25
"$build/make_base" "$work" "$count" 11
old_text_size=$(stat -c %s "$work/pcplus.msg")

export ASAN_OPTIONS=detect_leaks=0
start_pane 80 25 env -C "$work" TERM=xterm-256color PCPLUS="$work" "$papyron"
wait_for "Select a message and a menu operation"

# Add: To, subject, not private; then the text, Esc, Save.
send a
wait_for "Enter message information or press ESC to exit"
send_text "jane roe"
send Enter
send_text "e2e test"
send Enter
wait_for "Private?"
send n
wait_for "Press F1 for help"
send_text "First paragraph, typed through the terminal."
send Enter Enter
send_text "Second paragraph."
send Escape
wait_for "Press C, S, or A"
send s
wait_for "Select a message and a menu operation"
new=$((count + 1))
wait_for "║    $new "

# View the new message: its header and both paragraphs.
send v
wait_for "Press ESC to exit"
[[ "$(row 3)" == *"Msg: $new "*"To: JANE ROE"* ]] || fail "header line 1: $(row 3)"
[[ "$(row 4)" == *"From: SYSOP"* ]] || fail "header line 2: $(row 4)"
[[ "$(row 5)" == *"Re: E2E TEST"* ]] || fail "header line 3: $(row 5)"
[[ "$(row 7)" == *"First paragraph, typed through the terminal."* ]] || fail "text line 1: $(row 7)"
[[ "$(row 9)" == *"Second paragraph."* ]] || fail "text line 3: $(row 9)"
send Escape
wait_for "Select a message and a menu operation"

send q
status=$(wait_exit 15)
[ "$status" = 0 ] || fail "exit status $status"

# The files: one record more, from SYSOP, pointing at the body appended to the text file.
u() { od -An -t"u$2" -j "$1" -N "$2" "$work/pcplus.hdr" | tr -d ' '; }
text() { dd if="$1" bs=1 skip="$2" count="$3" 2>/dev/null; }
header_size=$(stat -c %s "$work/pcplus.hdr")
[ "$header_size" = $((new * 128)) ] || fail "header file of $header_size bytes"
record=$(((new - 1) * 128))
[ "$(u "$record" 2)" = "$new" ] || fail "number $(u "$record" 2)"
[ "$(text "$work/pcplus.hdr" $((record + 40)) 6 | od -An -c | tr -d ' ')" = 'SYSOP\0' ] ||
    fail "from: $(text "$work/pcplus.hdr" $((record + 40)) 6)"
offset=$(u $((record + 2)) 4)
length=$(u $((record + 6)) 2)
[ "$offset" = "$old_text_size" ] || fail "body offset $offset, text file was $old_text_size"
expected=$'First paragraph, typed through the terminal.\r\rSecond paragraph.'
[ "$length" = "${#expected}" ] || fail "body length $length"
[ "$(text "$work/pcplus.msg" "$offset" "$length")" = "$expected" ] || fail "body bytes"
[ "$(stat -c %s "$work/pcplus.msg")" = $((old_text_size + length)) ] || fail "text file size"
echo "1 passed, 0 failed"
