#!/usr/bin/env bash
# The file protocol explorer run deeper than in the tests, over the file system in memory:
# every placement of one board's steps around each operation, alone and keeping the files
# open (RUNS=0, the default), and PAIRS runs with two boards' messages (2,000 by default); or
# a seeded sample of RUNS; and REAL_RUNS of each (100 by default) on the real file system.
#   bash devtools/explore_protocol.sh [BUILD_DIR]        all placements (about a minute in a
#                                                        build without sanitizers)
#   RUNS=2000 SEED=7 bash devtools/explore_protocol.sh   a sample
#   ONLY=save bash devtools/explore_protocol.sh          one operation
#   BOARDS=by-turns bash devtools/explore_protocol.sh    boards by name (one, kept-open,
#                                                        by-turns, two; unset: all four)
#   SCHEDULE='compress one 3,7,7,12' bash devtools/explore_protocol.sh   replays one run
set -euo pipefail
build=${1:-build-test}
export PAPYRON_EXPLORE_RUNS=${RUNS:-0} PAPYRON_EXPLORE_SEED=${SEED:-1}
export PAPYRON_EXPLORE_PAIRS=${PAIRS:-2000} PAPYRON_EXPLORE_ONLY=${ONLY:-}
export PAPYRON_EXPLORE_REAL_RUNS=${REAL_RUNS:-100} PAPYRON_EXPLORE_BOARDS=${BOARDS:-}
[ -z "${SCHEDULE:-}" ] || export PAPYRON_EXPLORE_SCHEDULE="$SCHEDULE"
exec "$build/papyron_tests" --gtest_filter='ProtocolExplorer.*'
