#!/usr/bin/env bash
# The editor's last lines in the real program: a word that reaches the end of line 29 goes
# whole onto line 30 and is saved whole; a paste into a full text rings once and says on the
# status row that the text is full, and the text typed before it is saved.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux_lib.sh"
source "$here/../support/message_files.sh"
e2e_setup "$@"
export ASAN_OPTIONS=detect_leaks=0

base_of 2 7
start_pane 80 25 env -C "$base" TERM=xterm-256color PCPLUS="$base" "$papyron"
wait_for "$ready"
record_output "$work/out"

save_text() {
    send Escape
    wait_for "Press C, S, or A"
    send s
    wait_for "$ready"
}

# 28 lines, then line 29 with 58 letters and " alpha gamma delta": gamma reaches its last column.
open_editor ALL "last lines"
for _ in $(seq 28); do
    send_text "line"
    send Enter
done
send_text "$(printf 'a%.0s' $(seq 58)) alpha gamma delta"
wait_for "gamma delta"
save_text
body=$(last_body "$base" | tr '\r' '\n')
[ "$(tail -1 <<<"$body")" = "gamma delta" ] && [ "$(tail -2 <<<"$body" | head -1)" = "$(printf 'a%.0s' $(seq 58)) alpha" ] ||
    fail "the last two lines: $(tail -2 <<<"$body")"
[ "$(bells "$work/out")" = 0 ] || fail "$(bells "$work/out") bells while the word wrapped"

# A paste of 5,000 letters into a text of 30 lines: one bell, "The text is full", and the
# text before the paste saved with as much of it as fitted.
open_editor ALL "full"
for _ in $(seq 29); do
    send_text "line"
    send Enter
done
send_text "before"
wait_for "before"
bells_before=$(bells "$work/out")
printf 'word %.0s' $(seq 1000) >"$work/paste"
tmux -L "$TMUX_SOCKET" load-buffer -b full "$work/paste"
tmux -L "$TMUX_SOCKET" paste-buffer -b full -t e2e
wait_for "The text is full"
send_text "x"  # still refused, still said
sleep 0.5
[ "$(($(bells "$work/out") - bells_before))" = 1 ] ||
    fail "$(($(bells "$work/out") - bells_before)) bells for the paste into a full text"
send Left
wait_for "Press F1 for help"
save_text
[ "$(last_body "$base" | tr '\r' '\n' | tail -1 | cut -c1-14)" = "beforeword wor" ] ||
    fail "the last line: $(last_body "$base" | tr '\r' '\n' | tail -1)"
send q
[ "$(wait_exit)" = 0 ] || fail "exit status"
echo "full text: all checks passed"
