#!/usr/bin/env bash
# The heavy-load stress in its smallest form, so that its lanes keep working as the programs
# change: one papyron-util lane and one lane of papyron in tmux, one run each on a small base
# beside the board, no extra load; both lines clean and the totals adding them up.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 0; }
log=$(LANES=1 TMUX_LANES=1 RUNS=1 LOAD=0 MESSAGES=2000 BOARD=1500 \
    bash "$here/../../devtools/live_board_stress.sh" "$2")
echo "$log"
grep -q '^lane 1 (util) run 1: lost 0 saved_lost 0 misnumbered 0 refused 0 failed 0 .* ok$' <<<"$log"
grep -q '^lane 2 (papyron) run 1: lost 0 saved_lost 0 misnumbered 0 refused 0 failed 0 .* ok$' <<<"$log"
grep -q '^2 lane runs .*: 0 board messages lost, 0 saved lost, .* 0 runs with a fault' <<<"$log"
