#!/usr/bin/env bash
# papyron-util compress, restore and repair killed at each file write, flush and rename (strace's
# fault injection delivers SIGKILL at that call), then papyron started on the base: the base
# on disk is always either the old pair or the new pair, byte for byte, and no temporary file
# is left. Arguments: the papyron binary and the build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux_lib.sh"
source "$here/../support/util_lib.sh"
source "$here/../support/crash_lib.sh"
e2e_setup "$@"
util_setup "$2"
command -v strace >/dev/null || { echo "SKIP: strace is not installed"; exit 0; }

export ASAN_OPTIONS=detect_leaks=0
mkdir "$work/old" "$work/new" "$work/base" "$work/backups"
"$build/make_base" "$work/old" 3000 5
calls=pwrite64,fsync,rename

# kill_points NAME COMMAND...: the command once whole (its result is the new pair), then
# killed at each of its calls in turn.
kill_points() {
    local name=$1
    shift
    reset_base
    strace -f -o "$work/trace" -e trace=$calls "$@" >/dev/null || fail "$name failed uninterrupted"
    cp "$work/base/pcplus.hdr" "$work/base/pcplus.msg" "$work/new/"
    same_pair "$work/old" && fail "$name changed nothing"
    kill_at_each_call 5 "$name" kill_at "$@"
    echo "$name: $crash_runs crash points checked"
}

# kill_at CALL N COMMAND...: the command killed at the Nth such call.
kill_at() {
    local call=$1 n=$2
    shift 2
    (strace -f -o /dev/null -e trace=$calls -e inject=$call:signal=SIGKILL:when=$n "$@" \
        >/dev/null 2>&1 || true) 2>/dev/null
}

kill_points compress "$util" compress -d "$work/base" --yes

# A backup of a purged base to restore over the compressed one: the new pair is the backup.
reset_base
"$util" purge -d "$work/base" --keep-last 2000 --yes >/dev/null
"$util" compress -d "$work/base" --yes >/dev/null
cp "$work/base/pcplus.hdr" "$work/base/pcplus.msg" "$work/old/"
backup="$work/backups/pair"
mkdir "$backup"
cp "$work/new/pcplus.hdr" "$work/new/pcplus.msg" "$backup/"
kill_points restore "$util" restore -d "$work/base" "$backup" --yes

# A damaged base to repair: a partial record and bytes no record points to.
cp "$work/new/pcplus.hdr" "$work/new/pcplus.msg" "$work/old/"
printf 'xyz' >>"$work/old/pcplus.hdr"
printf 'stray bytes' >>"$work/old/pcplus.msg"
kill_points repair "$util" repair -d "$work/base" --yes

# The repair taken back: the damaged pair's backup restored over the mended base, numbered
# not 1 to n, with a partial record and bytes no record points to.
mkdir "$work/backups/damaged"
cp "$work/old/pcplus.hdr" "$work/old/pcplus.msg" "$work/backups/damaged/"
cp "$work/new/pcplus.hdr" "$work/new/pcplus.msg" "$work/old/"
kill_points restore-untidy "$util" restore -d "$work/base" "$work/backups/damaged" --yes
