#!/usr/bin/env bash
# Reading and answering with the real program in tmux: Right and Left in the viewer (a beep
# at the ends, the list following on Esc), R from the viewer, F5's quotation, Alt-Backspace,
# `<` and `>`; the message files checked byte for byte after each Save.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux_lib.sh"
source "$here/../support/message_files.sh"
e2e_setup "$@"
command -v perl >/dev/null || { echo "SKIP: perl is not installed"; exit 0; }
export LC_ALL=C.UTF-8 ASAN_OPTIONS=detect_leaks=0

"$build/make_base" "$work" 3 11
printf 'Line one of the question.\n\nLine two.\n' >"$work/question.txt"
"$build/papyron-util" post -d "$work" --to ALL --from ANN --subject "Modem settings" \
    "$work/question.txt" >/dev/null
cp "$work/pcplus.hdr" "$work/hdr.before"
cp "$work/pcplus.msg" "$work/msg.before"

record() { header_record "$work/pcplus.hdr" "$1"; }
body() { message_body "$work" "$1"; }
# unchanged_before: the files' old bytes are still there, and only the new ones follow.
unchanged_before() {
    cmp -n "$(stat -c %s "$work/hdr.before")" "$work/hdr.before" "$work/pcplus.hdr" ||
        fail "the header file's old records changed"
    cmp -n "$(stat -c %s "$work/msg.before")" "$work/msg.before" "$work/pcplus.msg" ||
        fail "the text file's old bodies changed"
}
beeps_so_far() { bells "$work/out"; }

start_pane 80 25 env -C "$work" TERM=xterm-256color PCPLUS="$work" "$papyron"
record_output "$work/out"
wait_for "$ready"

# 1. Right and Left: from message 1 to 3 and back to 2; Left at the first message beeps.
send v
wait_for "Press ESC to exit"
send Left
sleep 0.3
[ "$(beeps_so_far)" = 1 ] || fail "no beep at the first message"
send Right Right
wait_at 3 6 "Msg: 3 "
send Right
wait_at 3 6 "Msg: 4 "
wait_at 5 22 "Modem settings"
wait_at 7 6 "Line one of the question."
send Right
sleep 0.3
[ "$(beeps_so_far)" = 2 ] || fail "no beep at the last message"
[ "$(text_at 3 6 7)" = "Msg: 4 " ] || fail "the last message did not stay"
send Left
wait_at 3 6 "Msg: 3 "
send Escape
wait_for "$ready"
wait_at 4 3 "    3 "  # the list drawn from message 3, as Find leaves it
[ "$(text_at 5 3 6)" = "    4 " ] || fail "list row 5: $(row 5)"

# 2 and 4. R in the viewer answers the message shown; F5 quotes it; Alt-Backspace takes
# back the characters typed after the quotation.
send v
wait_for "Press ESC to exit"
send Right
wait_at 3 6 "Msg: 4 "
send r
wait_for "Press F1 for help"
wait_at 3 22 "ANN"
wait_at 5 22 "(4)-Modem settings"
send_text "Thanks."
send Enter F5
wait_at 8 6 "> Line one of the question."
wait_at 10 6 "> Line two."
send_text "zz"
wait_at 11 6 "zz"
send M-BSpace
wait_at 11 6 "  "
send Escape
wait_for "Press C, S, or A"
send s
wait_for "$ready"
wait_at 5 3 "    5 ANN "
IFS=$'\t' read -r number _ _ flags to from re _ < <(record 5)
[ "$number $flags $to $from $re" = "5 0 ANN SYSOP (4)-Modem settings" ] ||
    fail "the reply's record: $number $flags $to $from $re"
[ "$(body 5 | od -An -c)" = "$(printf 'Thanks.\r> Line one of the question.\r\r> Line two.' | od -An -c)" ] ||
    fail "the reply's text: $(body 5 | od -An -c)"
unchanged_before

# 3. `<` from the reply shows message 4, `>` goes back; `<` on message 4 beeps.
before=$(beeps_so_far)
send v
wait_for "Press ESC to exit"
wait_at 3 6 "Msg: 5 "
send '<'
wait_at 3 6 "Msg: 4 "
send '<'
sleep 0.3
[ "$(beeps_so_far)" = $((before + 1)) ] || fail "no beep: message 4 answers nothing"
send '>'
wait_at 3 6 "Msg: 5 "
send Escape
wait_for "$ready"

# 5. Undo back to the start: a typed line, F4 and F10 taken back, then the bell; the text
# saved is the one typed.
send a
wait_for "Enter message information or press ESC to exit"
send_text "all"
send Enter
send_text "undo"
send Enter
wait_for "Private?"
send n
wait_for "Press F1 for help"
send_text "Kept text."
send Enter
send_text "Second"
send F4 F10
wait_for "Are you sure?"
send y
sleep 0.3
send M-BSpace
wait_at 7 6 "Kept text."
send M-BSpace
wait_at 8 6 "Second"
before=$(beeps_so_far)
send M-BSpace M-BSpace M-BSpace
wait_at 7 6 "          "
sleep 0.3
[ "$(beeps_so_far)" = $((before + 1)) ] || fail "no bell with nothing to take back"
send_text "Kept text."
send Escape
wait_for "Press C, S, or A"
send s
wait_for "$ready"
wait_at 6 3 "    6 ALL "
[ "$(body 6)" = "Kept text." ] || fail "the saved text: $(body 6 | od -An -c)"
unchanged_before

send q
status=$(wait_exit 15)
[ "$status" = 0 ] || fail "exit status $status"
echo "1 passed, 0 failed"
