#!/usr/bin/env bash
# Ctrl-Z under a shell with job control (an interactive bash in a tmux pane): the program
# stops with the shell's screen put back, and fg brings it back drawn again, on the main
# screen and inside the editor, nothing typed lost. Without job control Ctrl-Z stops nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux_lib.sh"
source "$here/../support/message_files.sh"
e2e_setup "$@"

base_of 3 7
start_pane 80 25 env -C "$base" -u PCPLUS PS1='shell$ ' HISTFILE=/dev/null TERM=xterm-256color \
    ASAN_OPTIONS=detect_leaks=0 bash --norc --noprofile -i
wait_for 'shell$'
send_text "echo before papyron; '$papyron'"
send Enter
wait_for "$ready"

# stopped: the program is stopped, and the shell's screen is back.
stopped() {
    wait_for "Stopped"
    screen_text | grep -qF "$ready" && fail "the program's screen is still shown: $(screen_text)"
    screen_text | grep -qF "echo before papyron" || fail "the shell's screen is not back: $(screen_text)"
}

send C-z
stopped
send_text "fg"
send Enter
wait_for "$ready"
row 4 | grep -q '^║     1 ' || fail "the list is not drawn again: $(screen_text)"

# Inside the editor: the text typed before the stop is there after it, and typing goes on.
open_editor "ALL" "suspended"
send_text "typed before"
wait_for "typed before"
send C-z
stopped
send_text "fg"
send Enter
wait_for "typed before"
send_text " and after"
wait_for "typed before and after"
send Escape
wait_for "Press C, S, or A"
send s
wait_for "$ready"
[ "$(last_body "$base")" = "typed before and after" ] || fail "the text saved: $(last_body "$base")"
send q
wait_for 'shell$'
send_text 'echo "status=$?"'
send Enter
wait_for "status=0"

# No job control (a shell script's pane): Ctrl-Z is a key like any other, nothing stops.
tmux -L "$TMUX_SOCKET" kill-session -t e2e
start_pane 80 25 env -C "$base" -u PCPLUS TERM=xterm-256color ASAN_OPTIONS=detect_leaks=0 "$papyron"
wait_for "$ready"
send C-z
send v
wait_for "Press ESC to exit"
send Escape
wait_for "$ready"
send q
[ "$(wait_exit)" = 0 ] || fail "exit status without job control"
echo "suspend: all checks passed"
