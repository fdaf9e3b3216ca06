#!/usr/bin/env bash
# Code page 437's letters from the keyboard with the real program in tmux: typed in UTF-8 and
# as Latin-1 bytes into the header form (its capitals: é becomes É), the editor and Find's
# form; the record and the text checked byte for byte after Save, and shown again as UTF-8
# by papyron-util.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux_lib.sh"
source "$here/../support/message_files.sh"
e2e_setup "$@"
command -v perl >/dev/null || { echo "SKIP: perl is not installed"; exit 0; }
export LC_ALL=C.UTF-8 ASAN_OPTIONS=detect_leaks=0

"$build/make_base" "$work" 3 11
cp "$work/pcplus.hdr" "$work/hdr.before"
cp "$work/pcplus.msg" "$work/msg.before"
latin1() { send -H "$@"; }  # raw bytes, as a Latin-1 terminal sends them

start_pane 80 25 env -C "$work" TERM=xterm-256color PCPLUS="$work" "$papyron"
record_output "$work/out"
wait_for "$ready"

# The form: To in UTF-8, the subject partly in Latin-1; small letters become capitals where
# code page 437 has them (ß has none and stays).
send a
wait_for "Enter message information or press ESC to exit"
send_text "josé"
wait_at 3 22 "JOSÉ"
send Enter
send_text "caf"
latin1 e9
send_text " über straße"
wait_at 5 22 "CAFÉ ÜBER STRAßE"
send Enter
wait_for "Private?"
send n
wait_for "Press F1 for help"

# The editor: letters and signs in UTF-8 and one é in Latin-1; € has no code page 437 form
# and is refused. A word with letters in it wraps whole.
send_text "Café ñ ß £ ½ "
latin1 e9
send_text "€ $(printf 'x%.0s' {1..50}) naïve"
wait_at 7 6 "Café ñ ß £ ½ é xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
wait_at 8 6 "naïve"
send Escape
wait_for "Press C, S, or A"
send s
wait_for "$ready"
wait_at 7 3 "    4 JOSÉ            SYSOP           CAFÉ ÜBER STRAßE"

IFS=$'\t' read -r number _ _ _ to from re _ < <(header_record "$work/pcplus.hdr" 4)
[ "$number" = 4 ] || fail "number $number"
[ "$(printf '%s' "$to" | od -An -tx1 | tr -d ' \n')" = "4a4f5390" ] || fail "to: $(printf '%s' "$to" | od -An -tx1)"
[ "$(printf '%s|%s' "$from" "$re" | od -An -tx1 | tr -d ' \n')" = \
  "$(printf 'SYSOP|CAF\x90 \x9aBER STRA\xe1E' | od -An -tx1 | tr -d ' \n')" ] || fail "from, re: $from|$re"
[ "$(message_body "$work" 4 | od -An -tx1 | tr -d ' \n')" = \
  "$(printf 'Caf\x82 \xa4 \xe1 \x9c \xab \x82 %s\r\x6e\x61\x8bve' "$(printf 'x%.0s' {1..50})" | od -An -tx1 | tr -d ' \n')" ] ||
    fail "the text: $(message_body "$work" 4 | od -An -c)"
cmp -n "$(stat -c %s "$work/hdr.before")" "$work/hdr.before" "$work/pcplus.hdr" || fail "old records changed"
cmp -n "$(stat -c %s "$work/msg.before")" "$work/msg.before" "$work/pcplus.msg" || fail "old bodies changed"

# Find: the To field takes capitals as well; a Latin-1 é finds JOSÉ from the first message.
send Home
send f
wait_for "Enter search criteria or press ESC to exit"
send Enter
send_text "jos"
latin1 e9
wait_at 3 22 "JOSÉ"
send F10
wait_for "$ready"
wait_at 4 3 "    4 JOSÉ "

send q
status=$(wait_exit 15)
[ "$status" = 0 ] || fail "exit status $status"

# papyron-util shows the code page 437 bytes as UTF-8.
shown=$("$build/papyron-util" -d "$work" show 4)
[[ "$shown" == *"To: JOSÉ"* && "$shown" == *"Re: CAFÉ ÜBER STRAßE"* ]] || fail "papyron-util show: $shown"
[[ "$shown" == *"Café ñ ß £ ½ é x"* && "$shown" == *"naïve"* ]] || fail "papyron-util show: $shown"
echo "1 passed, 0 failed"
