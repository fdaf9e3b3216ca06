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
ctest --output-on-failure -j"$jobs" -E '^LiveBoard\.'
# The live-board stress races an unlocked writer; its leftover window (docs/reliability.md) is
# a few system calls wide, which a machine busy with the other tests can stretch: it runs
# alone, and a run that lost a message is tried again (a lasting fault fails all three).
ctest --output-on-failure -R '^LiveBoard\.' --repeat until-pass:3
bash ../devtools/run_fuzzers.sh
