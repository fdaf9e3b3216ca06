#!/usr/bin/env bash
# Builds PAPYRON with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors,
# and runs every test: the unit tests and the end-to-end runs of the real binary in tmux.
set -euo pipefail
cd "$(dirname "$0")/.."
bash devtools/install_deps.sh test
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DPAPYRON_SANITIZE=ON -DPAPYRON_WERROR=ON >/dev/null
cmake --build build-test -j"$jobs"
cd build-test
ctest --output-on-failure -j"$jobs"
bash ../devtools/run_fuzzers.sh
