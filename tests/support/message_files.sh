# Reading the two message files from end-to-end scripts. Source this file.

# last_body DIR: the stored body of the last message of the base in DIR (lines end in CR).
last_body() {
    local dir=$1 size record offset length
    size=$(stat -c %s "$dir/pcplus.hdr")
    record=$((size - 128))
    offset=$(od -An -tu4 -j $((record + 2)) -N 4 "$dir/pcplus.hdr" | tr -d ' ')
    length=$(od -An -tu2 -j $((record + 6)) -N 2 "$dir/pcplus.hdr" | tr -d ' ')
    dd if="$dir/pcplus.msg" bs=1 skip="$offset" count="$length" 2>/dev/null
}

# header_record FILE N: message N's header fields in the header file FILE, tab-separated:
# number, body offset, body length, flags, to, from, re, date, time.
header_record() {
    perl -e 'open my $f, "<:raw", $ARGV[0] or die; seek $f, ($ARGV[1] - 1) * 128, 0;
        read($f, my $r, 128) == 128 or die "no record $ARGV[1]\n";
        my @v = unpack "v V v C Z31 Z31 Z37 Z9 Z9", $r; print join("\t", @v), "\n"' "$1" "$2"
}

# message_body DIR N: the stored text of message N of the base in DIR.
message_body() {
    local offset length
    IFS=$'\t' read -r _ offset length _ < <(header_record "$1/pcplus.hdr" "$2")
    dd if="$1/pcplus.msg" bs=1 skip="$offset" count="$length" 2>/dev/null
}

# long_runs DIR EVERY: marks every EVERYth message of the base in DIR deleted and the others
# not, so that the kept bodies lie in long runs (which a Compress copies by the system's own
# copy).
long_runs() {
    perl -e 'open my $f, "+<:raw", $ARGV[0] or die; local $/; my $d = <$f>;
        for (my $at = 0; $at + 128 <= length $d; $at += 128) {
            my $flags = ord substr($d, $at + 8, 1);
            substr($d, $at + 8, 1) = chr(($at / 128) % $ARGV[1] ? $flags & ~2 : $flags | 2);
        }
        seek $f, 0, 0; print $f $d;' "$1/pcplus.hdr" "$2"
}
