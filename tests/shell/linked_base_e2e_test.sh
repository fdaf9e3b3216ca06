#!/usr/bin/env bash
# The base's files as symbolic links into the board's own directory (and, as root, owned by
# the board's user): after the real program's Compress the links are still links to the
# board's files, which keep their owner, group and mode, and the board's next message shows
# up on the program's main screen.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux_lib.sh"
e2e_setup "$@"

export ASAN_OPTIONS=detect_leaks=0
board=$work/board
mkdir -p "$board" "$work/base"
"$build/make_base" "$board" 12 4
for name in pcplus.hdr pcplus.msg; do ln -s "$board/$name" "$work/base/$name"; done
owner=$(id -u):$(id -g)
if [ "$(id -u)" = 0 ]; then
    owner=65534:65534
    chown "$owner" "$board"/pcplus.*
fi
chmod 0660 "$board"/pcplus.*

start_pane 80 25 env -C "$work/base" TERM=xterm-256color PCPLUS="$work/base" "$papyron"
wait_for "$ready" 10
send c
wait_for "Press Y or N"
send y
wait_for "$ready" 20
for name in pcplus.hdr pcplus.msg; do
    [ -L "$work/base/$name" ] || fail "$name is no longer a link"
    [ "$(readlink "$work/base/$name")" = "$board/$name" ] || fail "$name links to $(readlink "$work/base/$name")"
    [ "$(stat -c '%u:%g %a' "$board/$name")" = "$owner 660" ] ||
        fail "$name: owner and mode $(stat -c '%u:%g %a' "$board/$name"), expected $owner 660"
done
[ "$(ls -A "$work/base" "$board" | grep -c TMP)" = 0 ] || fail "a copy was left: $(ls -A "$work/base" "$board")"

# The board writes its own files; the program shows the message.
"$build/board_sim" "$board" 1 0 >/dev/null
wait_for "Board message 1" 5
send q
[ "$(wait_exit 10)" = 0 ] || fail "the program did not end cleanly"
echo "1 passed, 0 failed"
