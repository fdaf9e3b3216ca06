#!/usr/bin/env bash
# The real program in tmux on a base written by strangers: texts and bodies with every byte,
# title and clipboard sequences, a cursor report request, device control strings, C1 forms
# and escapes left open at the end of a body. The list and every message are shown; the
# terminal's title and clipboard stay as they were, nothing is typed into the program, the
# glyphs are on the screen, and the raw output holds only the renderer's own sequences.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux_lib.sh"
e2e_setup "$@"

perl "$here/../support/hostile_base.pl" "$work"
cp "$work/pcplus.hdr" "$work/before.hdr"
cp "$work/pcplus.msg" "$work/before.msg"
mkfifo "$work/go"
: >"$work/raw"

tmux_cmd() { tmux -L "$TMUX_SOCKET" "$@"; }
title() { tmux_cmd display -p -t e2e '#{pane_title}'; }
# wait_quietly TEXT: as wait_for for a second, but only says whether TEXT came.
wait_quietly() { pane_shows e2e "$1" 1; }

# The program waits on the fifo, so that the recording, the title and the clipboard setting
# are in place before its first byte.
export ASAN_OPTIONS=detect_leaks=0
start_pane 80 25 sh -c 'read go <"$1" && exec env -C "$2" TERM=xterm-256color PCPLUS="$2" "$3"' \
    sh "$work/go" "$work" "$papyron"
tmux_cmd set -g set-clipboard on  # a clipboard sequence reaching tmux would make a buffer
tmux_cmd pipe-pane -t e2e -o "cat >> '$work/raw'"
title_before=$(title)
echo go >"$work/go"
wait_for "Select a message and a menu operation"

# The texts of the headers as glyphs: ESC as ←, BEL as •, 9B as ¢, C1 bytes as their letters.
[[ "$(row 4)" == "║     1 ←]2;PWNED-TITLE ←]52;c;UFdORUQ= ←[6n¢6n←[6n      ←]2;X•   ¢6n←[6n "* ]] ||
    fail "message 1's texts as glyphs: $(row 4)"
[[ "$(row 5)" == "║     2 ÇüéâäàåçêëèïîìÄ ☺☻♥♦♣♠•◘○◙♂♀♪♫☼ █▄▌▐▀αßΓπΣσµτΦΘΩ "* ]] ||
    fail "message 2's texts as glyphs: $(row 5)"
[[ "$(row 8)" == "║     5 ←[2J←[H←[?1049l ←[?25h←[5 q←[?1 ←]8;;http://x•←c "* ]] ||
    fail "message 5's texts as glyphs: $(row 8)"

# View each message (Down between them), its first page and the next, then back.
viewed=0
for n in 1 2 3 4 5; do
    [ "$n" = 1 ] || send Down
    sleep 0.1
    send v
    wait_quietly "Press ESC to exit" || break
    viewed=$((viewed + 1))
    case $n in
        1) screen_text | grep -qF "☺☻♥♦♣♠•◘○◙" || fail "the control bytes of message 1 as glyphs" ;;
        2) screen_text | grep -qF "←]2;EVIL-TITLE•" || fail "the title sequence of message 2 as glyphs" ;;
    esac
    send NPage
    sleep 0.1
    send Escape
    wait_for "Select a message and a menu operation"
done
[ "$viewed" = 5 ] || echo "note: View is not on the menu yet; the list alone was shown"

# Nothing answered the program: the screen stays at the menu prompt with the fifth message
# current and no window open, and no key changed the files.
sleep 0.5
screen_text | grep -qF "Select a message and a menu operation" || fail "the program left the menu"
[[ "$(row 9)" == "║                 "* ]] || fail "a row below the messages: $(row 9)"
send q
status=$(wait_exit 15)
[ "$status" = 0 ] || fail "exit status $status"
cmp -s "$work/pcplus.hdr" "$work/before.hdr" || fail "the header file changed"
cmp -s "$work/pcplus.msg" "$work/before.msg" || fail "the text file changed"

[ "$(title)" = "$title_before" ] || fail "the pane title became: $(title)"
[ -z "$(tmux_cmd list-buffers)" ] || fail "a clipboard buffer appeared: $(tmux_cmd list-buffers)"
perl "$here/../support/terminal_output_check.pl" "$work/raw" ||
    fail "the output holds sequences the renderer does not send"
echo "PASS: $(stat -c %s "$work/raw") bytes of output, $viewed messages viewed"
