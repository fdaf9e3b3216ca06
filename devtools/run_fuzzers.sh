#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each one for a bounded time from its checked-in corpus (fuzz/corpus/<name>).
# New inputs go to a scratch directory, never into the checked-in corpus; an input that
# crashes is kept as build-fuzz/crashes/<name>-crash-*. Exits non-zero when any fuzzer fails.
#
#   devtools/run_fuzzers.sh              every fuzzer, FUZZ_SECONDS (default 15) each
#   devtools/run_fuzzers.sh body_fuzzer  just the ones named
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-15}
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPAPYRON_FUZZ=ON -DPAPYRON_SANITIZE=ON -DPAPYRON_TESTS=OFF >/dev/null || exit 1
cmake --build build-fuzz -j"$jobs" >/dev/null || { cmake --build build-fuzz -j1; exit 1; }

if [ $# -gt 0 ]; then
    names=("$@")
else
    names=()
    for source in fuzz/*_fuzzer.cpp; do names+=("$(basename "$source" .cpp)"); done
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p build-fuzz/crashes
passed=0
failed=0
for name in "${names[@]}"; do
    mkdir -p "$scratch/$name"
    log="build-fuzz/$name.log"
    if ./build-fuzz/"$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="build-fuzz/crashes/$name-" \
        "$scratch/$name" "fuzz/corpus/$name" >"$log" 2>&1; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
        echo "PASS $name: ${runs:-?} runs in ${seconds} s"
        passed=$((passed + 1))
    else
        echo "FAIL $name (log: $log)"
        grep -E 'check failed|ERROR:|runtime error|SUMMARY' "$log" | head -5
        failed=$((failed + 1))
    fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
