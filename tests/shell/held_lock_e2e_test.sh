#!/usr/bin/env bash
# Another program holding an ordinary lock on the header file: the real program shows its
# main screen with the status row saying so at start-up and after D, and Esc gives up the
# wait with nothing changed; once the lock is gone, D marks as ever.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux_lib.sh"
e2e_setup "$@"

export ASAN_OPTIONS=detect_leaks=0
waiting="Another program is using the message base: waiting (Esc gives up)"
base_of 30 3

# hold_lock: a process holding a POSIX write lock on the whole header file until killed.
holder=
hold_lock() {
    perl -MFcntl -e '
        open(my $f, "+<", $ARGV[0]) or die "$ARGV[0]: $!";
        fcntl($f, F_SETLKW, pack("s s x4 q q i x4", F_WRLCK, SEEK_SET, 0, 0, 0)) or die "lock: $!";
        open(my $ready, ">", $ARGV[1]); close $ready;
        sleep 600;' "$base/pcplus.hdr" "$work/locked" &
    holder=$!
    for ((i = 0; i < 100; i++)); do [ -e "$work/locked" ] && return 0; sleep 0.05; done
    fail "the lock was not taken"
}
release_lock() {
    [ -n "$holder" ] || return 0
    kill "$holder" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true
    holder=
    rm -f "$work/locked"
}
trap 'release_lock; e2e_cleanup' EXIT

hold_lock
start_pane 80 25 env -C "$base" TERM=xterm-256color PCPLUS="$base" "$papyron"
wait_for "$waiting" 10
screen_text | grep -qF "MESSAGES" || fail "the main screen is not drawn while waiting"
send Escape
wait_for "$ready" 10
flags_of() { od -An -tu1 -j $((($1 - 1) * 128 + 8)) -N 1 "$base/pcplus.hdr" | tr -d ' '; }
before=$(flags_of 1)
cp "$base/pcplus.hdr" "$work/before.hdr"
send d
wait_for "$waiting" 10
send Escape
wait_for "$ready" 10
cmp -s "$base/pcplus.hdr" "$work/before.hdr" || fail "a mark was written while the lock was held"

release_lock
send d
for ((i = 0; i < 100; i++)); do [ "$(flags_of 1)" != "$before" ] && break; sleep 0.05; done
[ "$(flags_of 1)" = $((before ^ 2)) ] || fail "the mark after the lock went: $(flags_of 1)"
send q
[ "$(wait_exit 10)" = 0 ] || fail "the program did not end cleanly"
echo "1 passed, 0 failed"
