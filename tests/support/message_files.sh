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
