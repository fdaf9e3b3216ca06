#!/usr/bin/env bash
# papyron-util beside a running papyron on the same base: a running papyron is not a program
# that compress or repair refuse for (it follows a replaced base by itself), post and mark go
# in while it waits for a key, and papyron then works on the new files and quits cleanly.
# Arguments: the papyron binary and the build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux_lib.sh"
source "$here/../support/util_lib.sh"
e2e_setup "$@"
util_setup "$2"
export ASAN_OPTIONS=detect_leaks=0
base="$work/base"
mkdir "$base"
"$build/make_base" "$base" 200 3 >/dev/null

start_pane 80 25 env -C "$base" TERM=xterm-256color PCPLUS="$base" "$papyron"
wait_for "Select a message and a menu operation" 10

"$util" mark -d "$base" 1-20 --deleted --yes >/dev/null || fail "mark beside papyron failed"
"$util" compress -d "$base" --yes --wait 2 >"$work/out" 2>"$work/err" ||
    fail "compress beside papyron was refused: $(cat "$work/err")"
grep -q '^compressed: ' "$work/out" || fail "compress said: $(cat "$work/out")"
printf 'Posted while papyron ran.\n' | "$util" post -d "$base" --to ALL --from SYSOP --subject "Beside" - \
    >/dev/null || fail "post beside papyron failed"

# papyron shows the new files (its list follows them) and marks the posted message there.
# The list takes in the new message when it next follows the files: an End pressed before
# that shows the page before it, so End is pressed again until the message is on it.
for _ in $(seq 20); do
    send End
    pane_shows e2e "Beside" 1 && break
done
wait_for "Beside" 1
send d
sleep 0.5
send q
[ "$(wait_exit 10)" = 0 ] || fail "papyron did not quit cleanly after the files were replaced"
"$util" check -d "$base" --errors-only >/dev/null || fail "check found errors: $("$util" check -d "$base" --errors-only)"
"$util" list -d "$base" --deleted --json >"$work/out" || fail "papyron's mark did not reach the new files"
grep -q '"subject":"Beside"' "$work/out" || fail "papyron marked another message: $(cat "$work/out")"
echo "papyron-util beside papyron: passed"
