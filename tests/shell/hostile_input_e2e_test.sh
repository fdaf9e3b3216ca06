#!/usr/bin/env bash
# The real program in tmux fed what no keyboard sends: bytes that are not UTF-8, a cut-off
# sequence, a mouse report and a terminal's replies, a 20,000-byte raw paste into the editor, 2,000 refused keys; each time the keys
# after them are acted on. Then the pane is killed in the middle of a text, and the program
# is sent SIGTERM and SIGQUIT in the middle of one: each time the text is in ~/dead.letter.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux_lib.sh"
source "$here/../support/message_files.sh"
e2e_setup "$@"

count=5
"$build/make_base" "$work" "$count" 7
home="$work/home"
mkdir -p "$home"
main_prompt="Select a message and a menu operation"

export ASAN_OPTIONS=detect_leaks=0
run_papyron() {
    start_pane 80 25 env -C "$work" HOME="$home" TERM=xterm-256color PCPLUS="$work" \
        bash -c 'exec "$0" 2>"$1"' "$papyron" "$work/stderr"
    wait_for "$main_prompt"
}

# add_message TO SUBJECT: Add, the header form filled in, the editor open.
add_message() {
    send a
    wait_for "Enter message information or press ESC to exit"
    send_text "$1"
    send Enter
    send_text "$2"
    send Enter
    wait_for "Private?"
    send n
    wait_for "Press F1 for help"
}

save_message() {
    send Escape
    wait_for "Press C, S, or A"
    send s
    wait_for "$main_prompt"
}

run_papyron

# At the main screen: bytes that are not UTF-8, then View and Esc act at once.
send -H e9 ff c3 80 c0 af ed a0 80 e2 82
send v
wait_for "Press ESC to exit"
send Escape
wait_for "$main_prompt"

# What only a terminal sends is no key: a mouse click in column 81 (its column byte "q"
# would quit), an OSC colour reply ("r" would start a Reply), a DCS reply.
send -H 1b 5b 4d 20 71 21
send -H 1b 5d 31 31 3b 72 67 62 3a 30 2f 30 2f 30 1b 5c
send -H 1b 50 31 24 72 30 6d 1b 5c
send v
wait_for "Press ESC to exit"
send Escape
wait_for "$main_prompt"

# 2,000 refused keys: each beeps, and none holds up the next (35 ms each would be 70 s).
send_text "$(printf 'j%.0s' $(seq 2000))"
send v
wait_for "Press ESC to exit" 30
send Escape
wait_for "$main_prompt"

# In the editor: the bad bytes, then typing. Read alone as Latin-1, e9 ff ed a0 are é, ÿ, í
# and the no-break space, typed as their code page 437 bytes, and so is the lead byte e2 of
# the sequence cut short at the end (â); the others have no code page 437 form and are
# refused.
add_message "bad bytes" "utf-8"
send -H e9 ff c3 80 c0 af ed a0 80
send_text " typed after"
send -H e2 82
send Escape
wait_for "Press C, S, or A"
send s
wait_for "$main_prompt"
[ "$(last_body "$work")" = $'\x82\x98\xa1\xff typed after\x83' ] ||
    fail "body after the bad bytes: $(last_body "$work" | od -An -c)"

# A raw paste of 20,000 code page 437 block bytes into an unsaved text: still running, and
# the text is saved afterwards.
add_message "paste" "twenty thousand"
send_text "before the paste"
head -c 20000 /dev/zero | tr '\0' '\333' >"$work/paste"
tmux -L "$TMUX_SOCKET" load-buffer -b raw "$work/paste"
tmux -L "$TMUX_SOCKET" paste-buffer -b raw -t e2e
send_text " and after"
wait_for "before the paste and after" 30
save_message
[ "$(last_body "$work")" = "before the paste and after" ] || fail "body after the paste: $(last_body "$work" | head -c 200)"
[ ! -s "$EXIT_FILE" ] || fail "the program ended during the paste: $(cat "$work/stderr")"

send q
status=$(wait_exit 15)
[ "$status" = 0 ] || fail "exit status $status: $(cat "$work/stderr")"

# The pane killed in the middle of a text: the text goes to ~/dead.letter, after what the
# file held, and the program says so on standard error.
printf 'From someone else\nAn earlier letter.\n\n' >"$home/dead.letter"
tmux -L "$TMUX_SOCKET" kill-session -t e2e
run_papyron
add_message "jane roe" "unsaved"
send_text "A text that was never saved."
send Enter
send_text "Its second line."
wait_for "Its second line."
tmux -L "$TMUX_SOCKET" kill-session -t e2e  # the pane hangs up
for _ in $(seq 200); do
    grep -q "dead.letter" "$work/stderr" 2>/dev/null && break
    sleep 0.05
done
grep -qE "^papyron: the terminal (hung up|is gone)$" "$work/stderr" || fail "no word of the hang-up: $(cat "$work/stderr")"
grep -qF "papyron: the unsaved message was added to $home/dead.letter" "$work/stderr" ||
    fail "no word of dead.letter: $(cat "$work/stderr")"
letter=$(cat "$home/dead.letter")
for line in "From someone else" "An earlier letter." "To: JANE ROE" "From: SYSOP" "Re: UNSAVED" \
    "A text that was never saved." "Its second line."; do
    grep -qxF -- "$line" <<<"$letter" || fail "dead.letter lacks '$line': $letter"
done
[ ! -e "$work/dead.letter" ] || fail "a dead.letter beside the base"

# SIGTERM and SIGQUIT in the middle of a text are treated as the hang-up is: the text goes to
# ~/dead.letter, the terminal is put back (the main screen gone from the pane), and the
# program ends with the signal.
for signal in TERM QUIT; do
    tmux -L "$TMUX_SOCKET" kill-session -t e2e 2>/dev/null || true
    rm -f "$home/dead.letter" "$work/stderr"
    run_papyron
    add_message "jane roe" "told to end"
    send_text "A text $signal must not lose."
    wait_for "A text $signal must not lose."
    pane_pid=$(tmux -L "$TMUX_SOCKET" list-panes -t e2e -F '#{pane_pid}')
    program_pid=$(pgrep -P "$pane_pid")
    kill -s "$signal" "$program_pid"
    status=$(wait_exit 15)
    [ "$status" = $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal: exit status $status"
    grep -qxF "A text $signal must not lose." "$home/dead.letter" ||
        fail "SIG$signal: the unsaved text is not in dead.letter: $(cat "$work/stderr")"
    grep -qF "papyron: the unsaved message was added to $home/dead.letter" "$work/stderr" ||
        fail "SIG$signal: no word of dead.letter: $(cat "$work/stderr")"
    ! screen_text | grep -qF "Press F1 for help" || fail "SIG$signal: the terminal was not put back"
done
echo "hostile input: all checks passed"
