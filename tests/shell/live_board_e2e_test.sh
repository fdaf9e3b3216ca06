#!/usr/bin/env bash
# The real program beside a live board: the board simulator appends about a message a
# millisecond, without any lock, while the operator saves, marks and compresses a base of
# twenty thousand messages. The board's messages show up on the main screen as they come;
# afterwards every one of them and every saved message is in the base once, with its own
# text, and every number equals its position.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux_lib.sh"
e2e_setup "$@"

export ASAN_OPTIONS=detect_leaks=0
base_of 20000 7
board_count=3000

start_pane 80 25 env -C "$base" TERM=xterm-256color PCPLUS="$base" "$papyron"
wait_for "$ready" 20
"$build/board_sim" "$base" "$board_count" 800 >"$work/board.out" &
board_pid=$!

save() {
    save_message "$1" ALL "saved beside the board"
    wait_for "$ready" 20
}
compress() {
    send c
    wait_for "Press Y or N"
    send y
    sleep 0.2
    wait_for "$ready" 30
}

save "Saved while the board writes, one."
# The list moved to the saved message: marks go on messages of the base.
send Home d Down d Down p
compress
save "Saved while the board writes, two."
send Home Down Down Down d
compress
save "Saved while the board writes, three."
wait "$board_pid" || fail "the board simulator failed"
[ "$(wc -l <"$work/board.out")" = "$board_count" ] || fail "the board appended $(wc -l <"$work/board.out")"

compress
send q
[ "$(wait_exit 15)" = 0 ] || fail "the program did not end cleanly"

# Every board message once, every saved one once, numbers equal to positions.
perl -e '
    my ($dir, $count) = @ARGV;
    sub slurp { local $/; open my $f, "<:raw", $_[0] or die "$_[0]: $!"; <$f> }
    my $hdr = slurp("$dir/pcplus.hdr"); my $msg = slurp("$dir/pcplus.msg");
    die "header file of " . length($hdr) . " bytes\n" if length($hdr) % 128;
    my (%seen, $bad);
    for (my $n = 1; $n * 128 <= length $hdr; $n++) {
        my ($number, $offset, $length) = unpack "v V v", substr($hdr, ($n - 1) * 128, 8);
        if ($number != $n) { print "record $n holds number $number\n"; $bad++ }
        $seen{substr($msg, $offset, $length)}++;
    }
    my $lost = 0;
    for my $i (1 .. $count) {
        my $times = $seen{"BOARD $i\rfrom a caller"} // 0;
        $lost++ if !$times;
        if ($times != 1) { print "board message $i found $times times\n"; $bad++ }
    }
    for my $word (qw(one two three)) {
        my $times = $seen{"Saved while the board writes, $word."} // 0;
        if ($times != 1) { print "saved message $word found $times times\n"; $bad++ }
    }
    print "board appended $count, lost $lost\n";
    exit($bad ? 1 : 0);
' "$base" "$board_count" || fail "messages lost or mixed"

# On a short list the board's messages show up on the main screen without a key.
small=$work/small
mkdir "$small"
"$build/make_base" "$small" 5 3
tmux -L "$TMUX_SOCKET" kill-session -t e2e
start_pane 80 25 env -C "$small" TERM=xterm-256color PCPLUS="$small" "$papyron"
wait_for "$ready" 20
send Down
"$build/board_sim" "$small" 3 1000 >/dev/null
wait_for "Board message 3" 5
[ "$(text_at 5 3 6 | tr -d ' ')" = 2 ] || fail "row 5 is not message 2: $(text_at 5 3 6)"
[ "$(style_bg "$(span_style 5 3 78)")" != "$(style_bg "$(span_style 4 3 78)")" ] ||
    fail "the highlight is not on message 2 any more"
send q
[ "$(wait_exit 15)" = 0 ] || fail "the program did not end cleanly"
echo "2 passed, 0 failed"
