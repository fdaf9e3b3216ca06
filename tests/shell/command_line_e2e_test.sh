#!/usr/bin/env bash
# papyron's command line as a user types it: --help, -h and --version end at once; an unknown
# option or a second directory is a usage error; a directory that does not exist is named. In
# tmux: the base of a directory given is used, and an empty base made is told of once.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux_lib.sh"
e2e_setup "$@"
export ASAN_OPTIONS=detect_leaks=0

# run ARGS...: the program's standard output, error and exit status, without a terminal.
run() {
    set +e
    "$papyron" "$@" >"$work/out" 2>"$work/err" </dev/null
    status=$?
    set -e
}

for help in --help -h; do
    run "$help"
    [ "$status" = 0 ] || fail "$help: exit $status"
    [ ! -s "$work/err" ] || fail "$help wrote to standard error: $(cat "$work/err")"
    # Laid out for an 80-column terminal: no line wraps there.
    [ -z "$(awk 'length > 80' "$work/out")" ] || fail "$help: lines wider than 80 columns"
    for word in "[DIR]" PCPLUS papyron-util "papyron(1)"; do
        grep -qF -- "$word" "$work/out" || fail "$help does not mention $word: $(cat "$work/out")"
    done
done

run --version
util_version=$("$build/papyron-util" --version)
[ "$status" = 0 ] && [ "$(cat "$work/out")" = "papyron${util_version#papyron-util}" ] ||
    fail "--version: exit $status, '$(cat "$work/out")' beside '$util_version'"

for wrong in --frobnicate "-x" "$work $work"; do
    # shellcheck disable=SC2086
    run $wrong
    [ "$status" = 2 ] || fail "'$wrong': exit $status, not a usage error"
    [ ! -s "$work/out" ] || fail "'$wrong' wrote to standard output"
    grep -q "^papyron: " "$work/err" && grep -qF "papyron --help" "$work/err" ||
        fail "'$wrong': $(cat "$work/err")"
done

# An empty DIR (an unset variable's) is refused, not taken for none.
run ""
[ "$status" = 2 ] && grep -qF "an empty text names no directory" "$work/err" ||
    fail "an empty directory: exit $status, $(cat "$work/err")"

run "$work/nowhere"
[ "$status" = 1 ] || fail "a missing directory: exit $status"
grep -qF "$work/nowhere" "$work/err" || fail "the missing directory is not named: $(cat "$work/err")"
[ ! -e "$work/nowhere" ] || fail "the missing directory was made"

# A base given as the argument is used, whatever the current directory and PCPLUS hold.
mkdir -p "$work/elsewhere" "$work/other"
base_of 3 7
"$build/make_base" "$work/other" 9 1
start_pane 80 25 env -C "$work/elsewhere" TERM=xterm-256color PCPLUS="$work/other" "$papyron" "$base"
wait_for "$ready"
screen_text | grep -q "No message base" && fail "a notice for a base that is there"
# The given base's three messages, not the nine of PCPLUS.
row 6 | grep -q '^║     3 ' && row 7 | grep -q '^║ *║$' || fail "not the given base: $(screen_text)"
send q
[ "$(wait_exit)" = 0 ] || fail "exit status after q"
tmux -L "$TMUX_SOCKET" kill-session -t e2e
[ -z "$(ls -A "$work/elsewhere")" ] || fail "files made in the current directory: $(ls "$work/elsewhere")"

# notice_text: the screen's words, the frame and the line ends taken out.
notice_text() { screen_text | tr -d '║═╔╗╚╝│─' | tr -s ' \n' '  '; }

# told_of_new_base DIR: the notice of the empty base made in DIR, a key past it, then Quit.
told_of_new_base() {
    wait_for "Press any key"
    notice_text | grep -qF "No message base was found in $1: an empty one was created." ||
        fail "no notice of the new base in $1: $(screen_text)"
    send x
    wait_for "$ready"
    send q
    [ "$(wait_exit)" = 0 ] || fail "exit status after the notice"
    tmux -L "$TMUX_SOCKET" kill-session -t e2e
}

# An empty directory given: the base is made there, and said so once.
mkdir "$work/fresh"
start_pane 80 25 env -C "$work/elsewhere" -u PCPLUS TERM=xterm-256color "$papyron" "$work/fresh"
told_of_new_base "$work/fresh"
[ -f "$work/fresh/pcplus.hdr" ] && [ -f "$work/fresh/pcplus.msg" ] || fail "no base made in the directory"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "files made in the current directory"

# With no argument, as before but for the notice: the current directory, as an absolute path.
start_pane 80 25 env -C "$work/elsewhere" -u PCPLUS TERM=xterm-256color "$papyron"
told_of_new_base "$work/elsewhere"
# The second start finds the base: no notice.
start_pane 80 25 env -C "$work/elsewhere" -u PCPLUS TERM=xterm-256color "$papyron"
wait_for "$ready"
screen_text | grep -q "No message base" && fail "the notice again for a base that is there"
send q
[ "$(wait_exit)" = 0 ] || fail "exit status"
tmux -L "$TMUX_SOCKET" kill-session -t e2e

# A terminal that cannot place the cursor is refused with its type named, the base untouched.
# (script gives it a terminal: tmux may drop what a pane writes just before it ends.)
set +e
TERM=dumb script -qec "$(printf '%q %q' "$papyron" "$work/fresh")" "$work/typescript" </dev/null
status=$?
set -e
[ "$status" = 1 ] || fail "TERM=dumb: exit status $status"
grep -qF "the terminal type dumb cannot place the cursor (check TERM)" "$work/typescript" ||
    fail "TERM=dumb: $(cat "$work/typescript")"
echo "command line: all checks passed"
