#!/usr/bin/env bash
# papyron-util import beside the plain file work its goal is set against (bench/pairs/import.txt),
# in paired rounds on flushed bases (bench/pairs.py), on the bases of bench/util_base.py
# (1,000, 10,000 and 65,535 messages, about 100 MB of text at 65,535), on the disk that holds
# the build directory:
#   import of the JSON export     at most 2x writing the same pair with cp, cp, sync
#   import of the mbox export     at most 3x the same
#   peak memory of the import     flat in the export's size (the table's last column)
#
#   bash bench/util_import.sh [BUILD_DIR] [ROUNDS]   (default build-bench, 9 rounds; Release)
#   taskset -c 6,7 bash bench/util_import.sh         on two chosen cores of a shared machine
source "$(dirname "$0")/bench_setup.sh"
build=${1:-build-bench}
rounds=${2:-9}
build_release "$build" 6 papyron-util
util=$(realpath "$build/papyron-util")

# On the build's disk, not a memory file system: the flushes are what is measured.
work=$(mktemp -d -p "$(realpath "$build")")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bases" "$work/exports" "$work/run"
for n in 1000 10000 65535; do
    mkdir "$work/bases/$n"
    python3 bench/util_base.py "$work/bases/$n" "$n"
    for format in json mbox; do
        "$util" export --format "$format" -d "$work/bases/$n" -o "$work/exports/$n.$format"
    done
done
full=$work/bases/65535
echo "## $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)," \
    "$(du -b "$full/pcplus.hdr" | cut -f1) + $(du -b "$full/pcplus.msg" | cut -f1) bytes at 65,535 messages;" \
    "exports $(du -b "$work/exports/65535.json" | cut -f1) bytes (JSON), $(du -b "$work/exports/65535.mbox" | cut -f1) bytes (mbox)"
echo
python3 bench/pairs.py --bases "$work/bases" --work "$work/run" --sizes 1000,10000,65535 \
    --rounds "$rounds" --set "util=$util" --set "exports=$work/exports" bench/pairs/import.txt
echo
echo "Load at the end $(cut -d' ' -f1-3 /proc/loadavg)."
