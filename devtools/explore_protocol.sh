#!/usr/bin/env bash
# The file protocol explorer run deeper than in the tests: every placement of a board's steps
# around each operation (RUNS=0, the default), or a seeded sample of RUNS placements.
#   bash devtools/explore_protocol.sh [BUILD_DIR]        all placements (about 15 minutes)
#   RUNS=2000 SEED=7 bash devtools/explore_protocol.sh   a sample
#   SCHEDULE='compress 3,7,7,12' bash devtools/explore_protocol.sh   replays one run
set -euo pipefail
build=${1:-build-test}
export PAPYRON_EXPLORE_RUNS=${RUNS:-0} PAPYRON_EXPLORE_SEED=${SEED:-1}
[ -z "${SCHEDULE:-}" ] || export PAPYRON_EXPLORE_SCHEDULE="$SCHEDULE"
exec "$build/papyron_tests" --gtest_filter='ProtocolExplorer.*'
