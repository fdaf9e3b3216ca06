#!/usr/bin/env bash
# papyron-util import beside the plain file work its goal is set against, side by side in one
# run, on the base of bench/util_base.py (65,535 messages, about 100 MB of text), on the disk
# that holds the build directory:
#   import of the JSON export     at most 2x writing the same pair with cp, cp, sync
#   import of the mbox export     at most 3x the same
#   peak memory of the import     flat in the export's size (1,000 / 10,000 / 65,535 messages)
#
#   bash bench/util_import.sh [BUILD_DIR]   (default build-bench; Release)
source "$(dirname "$0")/bench_setup.sh"
build=${1:-build-bench}
build_release "$build" 6 papyron-util
util=$(realpath "$build/papyron-util")

# On the build's disk, not a memory file system: the flushes are what is measured.
work=$(mktemp -d -p "$(realpath "$build")")
trap 'rm -rf "$work"' EXIT
for count in 1000 10000 65535; do
    mkdir "$work/from-$count"
    python3 bench/util_base.py "$work/from-$count" "$count"
    "$util" export --format json -d "$work/from-$count" -o "$work/export-$count.json"
done
"$util" export --format mbox -d "$work/from-65535" -o "$work/export-65535.mbox"
# The import writes only when told where the command previews without it.
yes=$("$util" import --help | grep -q -- '--yes' && echo --yes || true)
full=$work/from-65535 into=$work/into copy=$work/copy
mkdir "$into" "$copy"
empty="rm -f $into/* && : >$into/pcplus.hdr && : >$into/pcplus.msg"
echo "## $(du -b "$full/pcplus.hdr" | cut -f1) + $(du -b "$full/pcplus.msg" | cut -f1) bytes, 65,535 messages;" \
    "export $(du -b "$work/export-65535.json" | cut -f1) bytes (JSON), $(du -b "$work/export-65535.mbox" | cut -f1) bytes (mbox)"

hyperfine --warmup 1 --runs 10 --export-markdown "$work/import.md" \
    --prepare "rm -f $copy/*" -n "cp, cp, sync" \
    "cp $full/pcplus.hdr $full/pcplus.msg $copy/ && sync $copy/pcplus.hdr $copy/pcplus.msg" \
    --prepare "$empty" -n "import (JSON, 65,535 messages)" "$util import -d $into $yes $work/export-65535.json" \
    --prepare "$empty" -n "import --format mbox (65,535 messages)" \
    "$util import --format mbox -d $into $yes $work/export-65535.mbox" \
    >/dev/null 2>&1
cat "$work/import.md"
echo

# Peak memory (ru_maxrss of the process) of the import into an empty base, by export size.
echo "| Export | Messages | Peak memory of import |"
echo "|---|---|---|"
for count in 1000 10000 65535; do
    eval "$empty"
    python3 - "$util" "$into" "$work/export-$count.json" "$count" $yes <<'PY'
import os, resource, subprocess, sys
util, into, export, count = sys.argv[1:5]
subprocess.run([util, "import", "-d", into, *sys.argv[5:], export], check=True, stdout=subprocess.DEVNULL)
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print(f"| {os.path.getsize(export):,} bytes | {int(count):,} | {peak:,} KiB |")
PY
done
