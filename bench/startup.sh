#!/usr/bin/env bash
# The speed figures of the whole program, side by side on bases of 0, 1,000 and 65,535 messages:
#   1. start-up to the first frame and the header reads of End, PgDn and Home (in-process),
#   2. whole-process start-up and quit of the real binary in a pseudo-terminal (hyperfine),
#   3. the program's peak memory (ru_maxrss),
#   4. the bytes written to the terminal per step against the cells that changed (1,000 and
#      65,535 messages).
#
#   bash bench/startup.sh [BUILD_DIR]        (default build-bench; Release, -DPAPYRON_BENCH=ON)
source "$(dirname "$0")/bench_setup.sh"
build=${1:-build-bench}
build_release "$build" 8 "" -DPAPYRON_BENCH=ON

bases=$(mktemp -d)
trap 'rm -rf "$bases"' EXIT
sizes=(0 1000 65535)
for n in "${sizes[@]}"; do
    mkdir -p "$bases/$n"
    "$build/make_base" "$bases/$n" "$n" 1 >/dev/null
done

echo "## In-process: start-up to the first frame; header reads of End, PgDn, Home"
PAPYRON_BENCH_BASES=$bases "$build/startup_bench" --benchmark_min_time=0.5 2>/dev/null

echo
echo "## Whole process in a pseudo-terminal: start, first frame, Q, exit"
hyperfine_args=()
for n in "${sizes[@]}"; do
    hyperfine_args+=(-n "$n messages" "$build/pty_drive startup $build/papyron $bases/$n")
done
hyperfine -N --warmup 20 --runs 300 --export-markdown "$bases/hyperfine.md" "${hyperfine_args[@]}" >/dev/null
cat "$bases/hyperfine.md"

echo
echo "## Peak memory of the program (largest ru_maxrss of 20 runs)"
for n in "${sizes[@]}"; do
    peak=0
    for _ in $(seq 20); do
        kib=$("$build/pty_drive" startup "$build/papyron" "$bases/$n" | awk '{print $6}')
        [ "$kib" -gt "$peak" ] && peak=$kib
    done
    echo "$n messages: $peak KiB"
done

# The steps need messages to move through: the empty base has none.
for n in 1000 65535; do
    echo
    echo "## Bytes written to the terminal ($n messages, TERM=xterm-256color, 80 x 25)"
    "$build/pty_drive" bytes "$build/papyron" "$bases/$n"
done
