#!/usr/bin/env bash
# The real program in a window smaller than its screen: the notice fits (whole at 60 x 20,
# short at 20 x 5), keys typed meanwhile reach the screen they were meant for once the window
# is large again, and q or Esc quit from the notice, the files untouched (an unsaved text goes
# to ~/dead.letter, as when the terminal goes away).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux_lib.sh"
source "$here/../support/message_files.sh"
e2e_setup "$@"
export ASAN_OPTIONS=detect_leaks=0

base_of 3 7
home=$work/home
mkdir -p "$home"
cp -r "$base" "$work/before"
run_papyron() {
    tmux -L "$TMUX_SOCKET" kill-session -t e2e 2>/dev/null || true
    start_pane "${1:-80}" "${2:-25}" env -C "$base" HOME="$home" TERM=xterm-256color PCPLUS="$base" \
        bash -c 'exec "$0" 2>"$1"' "$papyron" "$work/stderr"
}
resize() { tmux -L "$TMUX_SOCKET" resize-window -t e2e -x "$1" -y "$2"; }
# notice_shows TEXT: the notice's words, its line ends joined, hold TEXT.
notice_shows() {
    local i
    for i in $(seq 200); do
        screen_text | tr -s ' \n' '  ' | grep -qF -- "$1" && return 0
        sleep 0.05
    done
    fail "the notice does not say '$1': $(screen_text)"
}
untouched() { cmp -s "$base/pcplus.hdr" "$work/before/pcplus.hdr" && cmp -s "$base/pcplus.msg" "$work/before/pcplus.msg"; }

run_papyron
wait_for "$ready"
resize 60 20
notice_shows "PAPYRON needs a window of at least 80 x 25: please enlarge it. This one is 60 x 20. What you type waits until then; q or Esc quits."
resize 20 5
notice_shows "80x25 needed, this is 20x5; q quits"
resize 80 25
wait_for "$ready"

# Typed into the editor while the window is small: the letters wait, and are all there after.
open_editor "ALL" "small window"
send_text "alpha "
resize 60 20
notice_shows "This one is 60 x 20"
send_text "beta gamma"
send Enter
send_text "delta"
resize 80 25
wait_for "delta"
send Escape
wait_for "Press C, S, or A"
send s
wait_for "$ready"
[ "$(last_body "$base" | tr '\r' '|')" = "alpha beta gamma|delta" ] ||
    fail "the text typed in the small window: $(last_body "$base" | od -An -c)"
cp "$base"/pcplus.* "$work/before/"

# q from the notice at the main screen: the program ends, exit 0, the files untouched.
resize 60 20
notice_shows "q or Esc quits"
send q
[ "$(wait_exit)" = 0 ] || fail "q from the notice: exit status, $(cat "$work/stderr")"
untouched || fail "q from the notice changed the files"

# Started in a small window, Esc quits at once.
run_papyron 60 20
notice_shows "This one is 60 x 20"
send Escape
[ "$(wait_exit)" = 0 ] || fail "Esc from the notice at start: exit status"
untouched || fail "Esc from the notice at start changed the files"

# q in the middle of a text: the files untouched, the text in ~/dead.letter and said so.
run_papyron
wait_for "$ready"
open_editor "JANE ROE" "unsaved"
send_text "A text never saved."
wait_for "A text never saved."
resize 60 20
notice_shows "q or Esc quits"
send q
[ "$(wait_exit)" = 0 ] || fail "q from the notice in the editor: exit status"
untouched || fail "q from the notice in the editor changed the files"
grep -qxF "A text never saved." "$home/dead.letter" || fail "the unsaved text is not in dead.letter"
grep -qF "dead.letter" "$work/stderr" || fail "no word of dead.letter: $(cat "$work/stderr")"
echo "small window: all checks passed"
