#!/usr/bin/env bash
# The whole speed table in one run: every figure of bench/pairs/*.txt, PAPYRON beside its
# yardstick in paired rounds on flushed bases (bench/pairs.py), on bases of 65,535, 10,000
# and 1,000 messages (bench/util_base.py: bodies of about 1,530 bytes, about 108 MB at
# 65,535), with each command's peak resident size; then the bytes written to the terminal
# per key against the bytes the changed cells need.
#
#   bash bench/run_all.sh [BUILD_DIR] [ROUNDS]    (default build-run-all, 9 rounds)
#
# A further group of figures is a further bench/pairs/NAME.txt: it is picked up by itself.
source "$(dirname "$0")/bench_setup.sh"
build=${1:-build-run-all}
rounds=${2:-9}
started=$(date +%s)
build_release "$build" 2 "" -DPAPYRON_BENCH=ON
build=$(realpath "$build")

# On the build's disk, not a memory file system: the flushes are part of what is measured.
work=$(mktemp -d -p "$build")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bases" "$work/run"
for n in 0 1000 10000 65535; do
    mkdir -p "$work/bases/$n" "$work/bases/$n-d30"
    python3 bench/util_base.py "$work/bases/$n" "$n"
    python3 bench/util_base.py "$work/bases/$n-d30" "$n" 30
done
# The exports the import figures read (bench/pairs/import.txt).
mkdir -p "$work/exports"
for n in 1000 10000 65535; do
    for format in json mbox; do
        "$build/papyron-util" export --format "$format" -d "$work/bases/$n" -o "$work/exports/$n.$format"
    done
done
full=$work/bases/65535
echo "## $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)," \
    "$(du -b "$full/pcplus.hdr" | cut -f1) + $(du -b "$full/pcplus.msg" | cut -f1) bytes at 65,535 messages"
echo

python3 bench/pairs.py --bases "$work/bases" --work "$work/run" --sizes 1000,10000,65535 \
    --rounds "$rounds" --set "build=$build" --set "util=$build/papyron-util" --set "exports=$work/exports" \
    bench/pairs/*.txt

# The terminal's bytes per key: the same table's form, written against needed, at most ~2x.
for n in 1,000 65,535; do
    "$build/pty_drive" bytes "$build/papyron" "$work/bases/${n//,/}" |
        awk -F' *\\| *' -v n="$n" '
            $4 ~ /^[0-9]+$/ && $5 > 0 {
                printf "| Bytes to the terminal: %s (%s cells) | %s | %s | %s | %.2f | ≤ 2 | %s | |\n",
                    $2, $3, n, $4, $5, $4 / $5, ($4 / $5 <= 2 ? "yes" : "no")
            }'
done
echo
echo "Whole run: $(( $(date +%s) - started )) s, load at the end $(cut -d' ' -f1-3 /proc/loadavg)."
