#!/usr/bin/env bash
# papyron-util's speed goals, side by side in one run on a base of 65,535 messages with
# bodies of about 1,530 bytes (about 100 MB of text, bench/util_base.py):
#   check and stats            at most 1.5x one sequential read of both files (cat)
#   search, a word in no text  at most 2x that read
#   export --format json       at most 3x cp of both files
# and the peak memory of each command on 1,000 and on 65,535 messages (flat in the size).
#
#   bash bench/util.sh [BUILD_DIR]        (default build-bench; Release)
source "$(dirname "$0")/bench_setup.sh"
build=${1:-build-bench}
build_release "$build" 6 papyron-util
util=$(realpath "$build/papyron-util")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/full" "$work/small" "$work/copy"
python3 bench/util_base.py "$work/full" 65535
python3 bench/util_base.py "$work/small" 1000
full="$work/full"
echo "## $(du -b "$full/pcplus.hdr" | cut -f1) + $(du -b "$full/pcplus.msg" | cut -f1) bytes, 65,535 messages"

# -i: search exits 1 when nothing matched, as it should here.
hyperfine -N -i --warmup 3 --runs 20 --export-markdown "$work/times.md" \
    -n "read both files (cat)" "cat $full/pcplus.hdr $full/pcplus.msg" \
    -n "check" "$util check -d $full" \
    -n "stats" "$util stats -d $full" \
    -n "search, a word in no message" "$util search zqxjvw -d $full" \
    -n "cp of both files" "cp $full/pcplus.hdr $full/pcplus.msg $work/copy/" \
    -n "export --format json" "$util export --format json -o $work/copy/base.json -d $full" \
    >/dev/null 2>&1
cat "$work/times.md"

echo
echo "## Peak memory (ru_maxrss, KiB): 1,000 messages / 65,535 messages"
for command in "check" "stats" "search zqxjvw" "list" "export --format json -o $work/copy/x.json" \
    "export --format mbox -o $work/copy/x.mbox"; do
    # search exits 1 here (no match); time still reports.
    small=$( { /usr/bin/time -f %M $util $command -d "$work/small" >/dev/null || true; } 2>&1 | tail -1)
    large=$( { /usr/bin/time -f %M $util $command -d "$full" >/dev/null || true; } 2>&1 | tail -1)
    echo "${command%% -o*}: $small / $large"
done
