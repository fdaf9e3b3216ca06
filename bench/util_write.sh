#!/usr/bin/env bash
# papyron-util's writing commands beside the plain file work their goals are set against,
# side by side in one run, on the base of bench/util_base.py (65,535 messages, about 100 MB
# of text, every twelfth message deleted), on the disk that holds the build directory:
#   compress                      at most 1.1x copying both files and flushing the copies
#                                 (cp, cp, sync)
#   purge --dry-run and purge     at most 1.5x one read of the header file plus the marks'
#                                 writes (cat of the header file; then the records that hold
#                                 the marks written again and flushed, dd)
#   post of one message           at most 2x append_message's own writes and flushes (a
#                                 body's and a record's bytes appended and flushed, dd)
#
#   bash bench/util_write.sh [BUILD_DIR] [EARLIER_UTIL]   (default build-bench; Release)
#
# With EARLIER_UTIL (another build's papyron-util, say main's), its purge lines are measured
# in the same run, beside this build's.
source "$(dirname "$0")/bench_setup.sh"
build=${1:-build-bench}
build_release "$build" 6 papyron-util
util=$(realpath "$build/papyron-util")
earlier=${2:+$(realpath "$2")}

# On the build's disk, not a memory file system: the flushes are what is measured.
work=$(mktemp -d -p "$(realpath "$build")")
trap 'rm -rf "$work"' EXIT
mkdir "$work/full" "$work/base" "$work/copy" "$work/small"
python3 bench/util_base.py "$work/full" 65535
python3 bench/util_base.py "$work/small" 1000
full=$work/full base=$work/base copy=$work/copy
reset="cp $full/pcplus.hdr $full/pcplus.msg $base/"
echo "## $(du -b "$full/pcplus.hdr" | cut -f1) + $(du -b "$full/pcplus.msg" | cut -f1) bytes, 65,535 messages"

hyperfine --warmup 1 --runs 10 --export-markdown "$work/compress.md" \
    --prepare "rm -f $copy/*" -n "cp, cp, sync" \
    "cp $full/pcplus.hdr $full/pcplus.msg $copy/ && sync $copy/pcplus.hdr $copy/pcplus.msg" \
    --prepare "$reset" -n "compress" "$util compress -d $base --yes" \
    --prepare "$reset && rm -rf $copy/*" -n "compress --backup" "$util compress -d $base --yes --backup $copy" \
    >/dev/null 2>&1
cat "$work/compress.md"
echo

# The purge marks 30,000 messages, the oldest: one byte written in each of their records.
# Every line is a process (or two) that hyperfine starts through the same shell, its output
# to /dev/null unless the line says a pipe; the listing of the 30,000 (3.6 MB) is part of
# both purge lines, as it is of the command's job.
rules="--max-messages 30000"
# They lie among the first 36,000 records or so: 36,000 x 128 bytes in runs of 64 KB.
marked_blocks=$((36000 * 128 / 65536 + 1))
purge_lines=()
for which in ${earlier:+earlier} this; do
    bin=$util
    [ "$which" = earlier ] && bin=$earlier
    purge_lines+=(
        --prepare "$reset" -n "$which: purge --dry-run" "$bin purge -d $base $rules --dry-run"
        --prepare "$reset" -n "$which: purge --dry-run, its listing through a pipe" \
        "$bin purge -d $base $rules --dry-run | cat >/dev/null"
        --prepare "$reset" -n "$which: purge --dry-run with a rule that marks none (no listing)" \
        "$bin purge -d $base --max-messages 65535 --dry-run"
        --prepare "$reset" -n "$which: purge (30,000 marks)" "$bin purge -d $base $rules --yes"
    )
done
hyperfine --warmup 2 --runs 20 --export-markdown "$work/purge.md" \
    --prepare "$reset" -n "read of the header file" "cat $base/pcplus.hdr" \
    --prepare "$reset" -n "read of the header file through a pipe" "cat $base/pcplus.hdr | cat >/dev/null" \
    --prepare "$reset" -n "read of the header file, the marked records written and flushed" \
    "cat $base/pcplus.hdr >/dev/null && dd if=$full/pcplus.hdr of=$base/pcplus.hdr bs=64k count=$marked_blocks conv=notrunc,fsync status=none" \
    --prepare "$reset" -n "start and end of the process alone (--version)" "$util --version" \
    "${purge_lines[@]}" \
    >/dev/null 2>&1
cat "$work/purge.md"
echo

printf 'A line of text for the benchmark, long enough to wrap once at the width of the editor.\n' \
    >"$work/text"
small=$work/small
hyperfine --warmup 3 --runs 30 --export-markdown "$work/post.md" \
    -n "a body's and a record's bytes appended, each flushed (dd, dd)" \
    "dd if=$work/text of=$small/pcplus.msg bs=4k oflag=append conv=notrunc,fsync status=none && dd if=/dev/zero of=$small/pcplus.hdr bs=128 count=1 oflag=append conv=notrunc,fsync status=none" \
    -n "post" "$util post -d $small --to ALL --from SYSOP --subject Benchmark $work/text" \
    >/dev/null 2>&1
cat "$work/post.md"
