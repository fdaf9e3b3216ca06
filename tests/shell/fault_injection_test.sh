#!/usr/bin/env bash
# Faults on the real program, each run ending with the base as it was or as it would be
# after the operation, never mixed, the operator told in plain words on the screen, and the
# next start working on it:
#  - a full disk during Save and during Compress: a file size limit (a real short write, then
#    EFBIG) and a small tmpfs in a private mount namespace (ENOSPC);
#  - a kill at each write and flush of a Save (the Compress's are in compress_crash_test.sh);
#  - the order of the flushes and renames in a recorded system-call log;
#  - a read-only base; a PCPLUS directory that does not exist.
# A case whose facility is missing here prints a SKIP line and the others still run.
set -euo pipefail
papyron=$(realpath "$1")
build=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux_lib.sh"
source "$here/../support/message_files.sh"
need_tmux
command -v strace >/dev/null || { echo "SKIP: strace is not installed"; exit 0; }

work=$(mktemp -d)
namespace_pid=
cleanup() {
    tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null || true
    [ -z "$namespace_pid" ] || kill "$namespace_pid" 2>/dev/null || true
    chattr -i "$work"/ro/* 2>/dev/null || true
    rm -rf "$work" "$EXIT_FILE"
}
trap cleanup EXIT
export ASAN_OPTIONS=detect_leaks=0
passed=0
pass() {
    echo "ok: $*"
    passed=$((passed + 1))
}

# The base every case starts from: two messages marked deleted, so Compress has work, and
# the kept bodies in a run long enough for the system's own copy (copy_file_range) and a
# shorter one copied by hand (pwrite64); its header file fills whole 4 KiB pages (320 x 128
# bytes), so a new record needs a new page.
count=320
new_row="║   $((count + 1)) "
mkdir "$work/seed"
"$build/make_base" "$work/seed" "$count" 9
long_runs "$work/seed" 200
cp -r "$work/seed" "$work/before"

# fresh_base DIR: DIR holds a copy of the seed base and nothing else.
fresh_base() {
    rm -rf "$1"
    mkdir -p "$1"
    cp -p "$work/seed/pcplus.hdr" "$work/seed/pcplus.msg" "$1/"
}

# run_in DIR COMMAND...: the program (the command's last word) on the base in DIR.
run_in() {
    local dir=$1
    shift
    tmux -L "$TMUX_SOCKET" kill-session -t e2e 2>/dev/null || true
    start_pane 80 25 env -C "$dir" TERM=xterm-256color PCPLUS="$dir" "$@"
}

quit_program() {
    wait_for "$ready" 10
    send q
    [ "$(wait_exit 10)" = 0 ] || fail "$1: the program did not end cleanly"
}

# restart_and_quit DIR: the next start on the base (it finishes or clears a cut-off
# Compress), which must show the list and quit cleanly.
restart_and_quit() {
    run_in "$1" "$papyron"
    quit_program "restart on $1"
}

# Adds a message with the given text and asks for Save.
save_message_here() { save_message "$1" "fault test" "a full disk"; }

compress_base() {
    wait_for "$ready" 10
    send c
    wait_for "Press Y or N"
    send y
}

# After a refused Save: the notice, then the key, Abandon and Quit.
expect_save_notice() {
    wait_for "Message not saved: $1" 10
    pass "Save told the operator: $(screen_text | grep -o "Message not saved: [^║]*" | sed 's/ *$//')"
    send Space
    wait_for "Press C, S, or A"
    send a
    quit_program "after the refused Save"
}

expect_compress_notice() {
    wait_for "Compress failed: $1" 20
    wait_for "The message base is unchanged."
    pass "Compress told the operator: $(screen_text | grep -o "Compress failed: [^║]*" | sed 's/ *$//')"
    send Space
    quit_program "after the failed Compress"
}

# same_as DIR REFERENCE: both message files byte for byte as in REFERENCE.
same_as() {
    cmp -s "$1/pcplus.hdr" "$2/pcplus.hdr" && cmp -s "$1/pcplus.msg" "$2/pcplus.msg"
}

# unchanged DIR WHAT: the base in DIR is the seed base, no temporary file beside it, also
# after the next start.
unchanged() {
    same_as "$1" "$work/before" || fail "$2: the base changed"
    for tmp in PCHDR.TMP PCMSG.TMP; do
        [ ! -e "$1/$tmp" ] || fail "$2: $tmp left beside the base"
    done
    restart_and_quit "$1"
    same_as "$1" "$work/before" || fail "$2: the base changed at the next start"
    pass "$2: the base is as it was, also after the next start"
}

# pad_text DIR BYTES_FREE UNIT: grows the text file with unreferenced zero bytes (real ones,
# not a hole) to BYTES_FREE short of a multiple of UNIT, so that a Save of a longer body
# crosses that boundary in the middle of its write.
pad_text() {
    local size unit=$3
    size=$(stat -c %s "$1/pcplus.msg")
    local target=$(((size / unit + 2) * unit - $2))
    head -c $((target - size)) /dev/zero >>"$1/pcplus.msg"
    cp "$1/pcplus.msg" "$work/before/pcplus.msg"
}
# copy_met LOG ERROR: in the strace log, the system's copy of the bodies met the error (or a
# write did, where the system does not offer that copy).
copy_met() {
    if grep -qE 'copy_file_range\(.*(EXDEV|ENOSYS|EOPNOTSUPP|EINVAL)' "$1"; then
        grep -qE 'pwrite64\(.*'"$2" "$1"
    else
        grep -qE 'copy_file_range\(.*'"$2" "$1"
    fi
}
restore_before() { cp "$work/seed/pcplus.msg" "$work/before/pcplus.msg"; }

body="A message long enough to pass the end of the room left on the disk: it is typed in words"
body="$body so that the editor wraps them, and it holds well over one hundred characters."

# --- A file size limit: the body's write falls short, the next one fails with EFBIG. The
# shell leaves SIGXFSZ at its default: the program itself must ignore it, or it dies in the
# middle of the write with part of the body on disk and no word to the operator. ---
limited=$work/limited
fresh_base "$limited"
pad_text "$limited" 40 1024
blocks=$((($(stat -c %s "$limited/pcplus.msg") + 40) / 1024))
run_in "$limited" strace -f -o "$work/limit.log" -e trace=pwrite64 \
    bash -c 'ulimit -f '"$blocks"'; exec "$0"' "$papyron"
wait_for "$ready" 10
save_message_here "$body"
expect_save_notice "the file has reached the largest size allowed."
grep -qE 'pwrite64\(.*\) += 40$' "$work/limit.log" || fail "no short write of 40 bytes: $(cat "$work/limit.log")"
grep -q 'EFBIG' "$work/limit.log" || fail "no EFBIG after the short write"
unchanged "$limited" "Save past a file size limit (a short write of 40 bytes, then EFBIG)"
restore_before

# The same limit below the size of the new text file during Compress, inside the long run
# that the system copies.
fresh_base "$limited"
blocks=$(($(stat -c %s "$limited/pcplus.msg") / 2048))
run_in "$limited" strace -f -o "$work/limit.log" -e trace=copy_file_range,pwrite64 \
    bash -c 'ulimit -f '"$blocks"'; exec "$0"' "$papyron"
compress_base
expect_compress_notice "a file would pass the largest size allowed."
copy_met "$work/limit.log" EFBIG || fail "Compress: the system's copy did not meet EFBIG"
unchanged "$limited" "Compress past a file size limit"

# --- A small tmpfs in a private mount namespace: ENOSPC. ---
# in_namespace COMMAND...: runs the command in the namespace that holds the tmpfs.
in_namespace() { nsenter -t "$namespace_pid" -m -- "$@"; }
small=$work/small
mkdir -p "$small"
if command -v unshare >/dev/null && command -v nsenter >/dev/null &&
    unshare -m --propagation private true 2>/dev/null; then
    unshare -m --propagation private bash -c \
        'mount -t tmpfs -o size=2m tmpfs "$0" && touch "$0/.mounted" && exec sleep 600' "$small" &
    namespace_pid=$!
    for ((i = 0; i < 100; i++)); do
        in_namespace test -e "$small/.mounted" 2>/dev/null && break
        sleep 0.05
    done
fi
if [ -n "$namespace_pid" ] && in_namespace test -e "$small/.mounted" 2>/dev/null; then
    # fill_disk LEAVE: a filler file takes all but LEAVE bytes of the tmpfs.
    fill_disk() {
        in_namespace bash -c 'rm -f "$0/.fill"; head -c $(($(df -B1 --output=avail "$0" | tail -1) - $1)) /dev/zero >"$0/.fill"' "$small" "$1"
    }
    on_tmpfs() {
        in_namespace bash -c 'rm -rf "$0"/pcplus.* "$0"/.fill; cp -p "$1"/pcplus.hdr "$1"/pcplus.msg "$0"/' "$small" "$work/seed"
    }
    # Read back through the namespace: the tmpfs is not mounted out here.
    copy_out() {
        rm -rf "$work/out"
        mkdir "$work/out"
        in_namespace bash -c 'cp "$0"/pcplus.* "$1"/; ls -A "$0" >"$1/listing"' "$small" "$work/out"
        for tmp in PCHDR.TMP PCMSG.TMP; do
            ! grep -qx "$tmp" "$work/out/listing" || fail "$1: $tmp left on the full disk"
        done
        same_as "$work/out" "$work/before" || fail "$1: the base on the full disk changed"
    }
    run_on_tmpfs() {
        tmux -L "$TMUX_SOCKET" kill-session -t e2e 2>/dev/null || true
        start_pane 80 25 nsenter -t "$namespace_pid" -m -- \
            env -C "$small" TERM=xterm-256color PCPLUS="$small" "$@"
    }
    on_tmpfs
    # pad_on_tmpfs FREE: the text file's last page has FREE bytes left.
    pad_on_tmpfs() {
        in_namespace bash -c 'size=$(stat -c %s "$0/pcplus.msg"); head -c $(((size / 4096 + 2) * 4096 - $2 - size)) /dev/zero >>"$0/pcplus.msg"; cp "$0/pcplus.msg" "$1/pcplus.msg"' "$small" "$work/before" "$1"
    }
    pad_on_tmpfs 40
    fill_disk 0
    run_on_tmpfs strace -f -o "$work/nospace.log" -e trace=pwrite64 "$papyron"
    wait_for "$ready" 10
    save_message_here "$body"
    expect_save_notice "the disk is full."
    grep -qE 'pwrite64\(.*\) += 40$' "$work/nospace.log" || fail "no short write of 40 bytes on the tmpfs"
    grep -q 'ENOSPC' "$work/nospace.log" || fail "no ENOSPC on the tmpfs"
    copy_out "Save on a full disk"
    run_on_tmpfs "$papyron"
    quit_program "restart on the full disk"
    copy_out "restart on the full disk"
    pass "Save on a full disk (a short write of 40 bytes, then ENOSPC): the base is as it was, also after the next start"
    restore_before

    # Room for the body in the text file's last page, none for the header's new page: the
    # body is written and flushed, the header's write fails, the body is taken back.
    on_tmpfs
    pad_on_tmpfs 1000
    fill_disk 0
    run_on_tmpfs strace -f -o "$work/nospace.log" -e trace=pwrite64,fsync,ftruncate "$papyron"
    wait_for "$ready" 10
    save_message_here "$body"
    expect_save_notice "the disk is full."
    grep -qE 'ftruncate\(.*\) += 0$' "$work/nospace.log" || fail "the body was not taken back"
    grep -qE '^[0-9]+ +fsync\(.*\) += 0$' "$work/nospace.log" || fail "the body was not flushed first"
    copy_out "Save with no room for the header"
    pass "Save with room for the body but not for the header (ENOSPC): the base is as it was"
    restore_before

    # Compress with room for a part of the copies only.
    on_tmpfs
    fill_disk $(($(stat -c %s "$work/seed/pcplus.msg") / 2))
    run_on_tmpfs strace -f -o "$work/nospace.log" -e trace=copy_file_range,pwrite64 "$papyron"
    compress_base
    expect_compress_notice "the disk is full."
    copy_met "$work/nospace.log" ENOSPC || fail "Compress: the system's copy did not meet ENOSPC"
    copy_out "Compress on a full disk"
    run_on_tmpfs "$papyron"
    quit_program "restart on the full disk"
    copy_out "restart after the Compress on the full disk"
    pass "Compress on a full disk (ENOSPC): the base is as it was, also after the next start"
else
    echo "SKIP: no private mount namespace with a tmpfs here (unshare -m, mount -t tmpfs): the ENOSPC cases"
fi

# --- The order of flushes and renames, from a recorded system-call log. ---
traced=$work/traced
calls=fsync,fdatasync,rename,renameat,renameat2,write,pwrite64,copy_file_range,openat
# check_order LOG: every rename's source was flushed after its last write, every name made
# (a file created, a rename) was flushed with its directory before the next rename and
# after the last, and both copies were on disk before the first rename. A Save flushes its
# body before the header's first write, and the header after its last write.
check_order() {
    awk '
    function base(path) { sub(/.*\//, "", path); return path }
    function fail(text) { print "order: " text; failed = 1; exit 1 }
    / openat\(/ && / = [0-9]+$/ {
        match($0, /"[^"]*"/); path = substr($0, RSTART + 1, RLENGTH - 2)
        fd = $NF
        name[fd] = index($0, "O_DIRECTORY") ? "DIR" : base(path)
        if (index($0, "O_CREAT") && name[fd] ~ /TMP$/) { created[name[fd]] = 1; dir_synced = 0 }
        next
    }
    / pwrite64\(/ {
        match($0, /pwrite64\([0-9]+/); fd = substr($0, RSTART + 9, RLENGTH - 9)
        n = name[fd]; dirty[n] = 1; written[n] = 1
        if (n == "pcplus.hdr" && dirty["pcplus.msg"]) fail("header written before the body was flushed")
        next
    }
    / copy_file_range\(/ {
        split(substr($0, index($0, "copy_file_range(") + 16), arg, ", ")
        n = name[arg[3]]; dirty[n] = 1; written[n] = 1; ++system_copies
        next
    }
    / f(data)?sync\(/ {
        match($0, /sync\([0-9]+/); fd = substr($0, RSTART + 5, RLENGTH - 5)
        if ($NF != 0) fail("a flush failed: " $0)
        if (name[fd] == "DIR") dir_synced = 1; else dirty[name[fd]] = 0
        next
    }
    / rename(at2?)?\(/ {
        match($0, /"[^"]*"/); from = base(substr($0, RSTART + 1, RLENGTH - 2))
        if (dirty[from]) fail(from " renamed before it was flushed")
        if (!dir_synced) fail("rename of " from " before the directory was flushed")
        if (!renames++) for (c in created) if (dirty[c] || !written[c]) fail(c " not on disk before the first rename")
        dir_synced = 0; ++checked
        next
    }
    END {
        if (failed) exit 1
        for (n in dirty) if (dirty[n]) { print "order: " n " never flushed after its last write"; exit 1 }
        if (renames && !dir_synced) { print "order: the directory not flushed after the last rename"; exit 1 }
        print renames " renames, the flushes before them in order (" system_copies + 0 " copies by the system)"
    }' "$1"
}
fresh_base "$traced"
run_in "$traced" strace -f -tt -o "$work/save.log" -e trace=$calls "$papyron"
wait_for "$ready" 10
save_message_here "$body"
wait_for "$new_row" 10
quit_program "the traced Save"
grep -q 'fsync' "$work/save.log" || fail "no flush in the Save's log"
result=$(check_order "$work/save.log") || fail "Save: $result"
pass "Save's system calls: the body flushed before the header is written, the header flushed"
run_in "$traced" strace -f -tt -o "$work/compress.log" -e trace=$calls "$papyron"
compress_base
quit_program "the traced Compress"
result=$(check_order "$work/compress.log") || fail "Compress: $result"
[[ "$result" == "2 renames"* ]] || fail "Compress: expected two renames, $result"
pass "Compress's system calls: $result"

# --- A kill at each write and flush of a Save. ---
# The expected base after the Save: the traced run's, but for its date and time (bytes 108
# to 125 of the new record), which each run stamps afresh.
fresh_base "$traced"
run_in "$traced" strace -f -o "$work/save-kill.log" -e trace=pwrite64,fsync "$papyron"
wait_for "$ready" 10
save_message_here "$body"
wait_for "$new_row" 10
quit_program "the reference Save"
rm -rf "$work/after"
cp -r "$traced" "$work/after"
old_header=$(stat -c %s "$work/before/pcplus.hdr")
# as_before_or_after DIR WHAT: the header file is the old one, or the old one and the new
# record; in the first case the text file starts with the old one (a body flushed before
# the header is an unreferenced tail that no message shows), in the second it is the new one.
as_before_or_after() {
    local dir=$1 size
    size=$(stat -c %s "$dir/pcplus.hdr")
    cmp -s -n "$old_header" "$dir/pcplus.hdr" "$work/before/pcplus.hdr" ||
        fail "$2: old header records changed"
    if [ "$size" = "$old_header" ]; then
        cmp -s -n "$(stat -c %s "$work/before/pcplus.msg")" "$dir/pcplus.msg" "$work/before/pcplus.msg" ||
            fail "$2: the old text changed"
        echo before
    elif [ "$size" = $((old_header + 128)) ]; then
        cmp -s "$dir/pcplus.msg" "$work/after/pcplus.msg" || fail "$2: the text file is not the new one"
        cmp -s -n $((old_header + 108)) "$dir/pcplus.hdr" "$work/after/pcplus.hdr" ||
            fail "$2: the new record differs"
        cmp -s -i $((old_header + 126)) "$dir/pcplus.hdr" "$work/after/pcplus.hdr" ||
            fail "$2: the new record differs"
        echo after
    else
        fail "$2: a header file of $size bytes"
    fi
}
kills=0
for call in pwrite64 fsync; do
    count=$(grep -cE "^[0-9]+ +$call\(" "$work/save-kill.log" || true)
    [ "$count" -gt 0 ] || fail "no $call in the uninterrupted Save"
    for ((n = 1; n <= count; n++)); do
        fresh_base "$traced"
        run_in "$traced" strace -f -o /dev/null -e trace=pwrite64,fsync \
            -e inject=$call:signal=SIGKILL:when=$n "$papyron"
        wait_for "$ready" 10
        save_message_here "$body"
        wait_exit 20 >/dev/null
        first=$(as_before_or_after "$traced" "killed at $call $n")
        restart_and_quit "$traced"
        second=$(as_before_or_after "$traced" "killed at $call $n, then started")
        [ "$first" = "$second" ] || fail "killed at $call $n: $first, then $second after the restart"
        echo "killed at $call $n of $count of a Save: the base as $first"
        kills=$((kills + 1))
    done
done
pass "$kills kill points of a Save"

# --- A disk that reports an error (strace injects EIO) at a flush of a Save, at a flush of
# a Compress, and at each of the Compress's renames. ---
injected=$work/injected
fresh_base "$injected"
run_in "$injected" "$papyron"
compress_base
quit_program "the reference Compress"
mkdir "$work/compressed"
cp "$injected"/pcplus.* "$work/compressed/"
for n in 1 2; do
    fresh_base "$injected"
    run_in "$injected" strace -f -o /dev/null -e trace=fsync -e inject=fsync:error=EIO:when=$n "$papyron"
    wait_for "$ready" 10
    save_message_here "$body"
    expect_save_notice "the disk reported an error."
    unchanged "$injected" "Save with EIO at flush $n"
done
fresh_base "$injected"
run_in "$injected" strace -f -o /dev/null -e trace=fsync -e inject=fsync:error=EIO:when=1 "$papyron"
compress_base
expect_compress_notice "the disk reported an error."
unchanged "$injected" "Compress with EIO at its first flush"
fresh_base "$injected"
run_in "$injected" strace -f -o /dev/null -e trace=rename -e inject=rename:error=EIO:when=1 "$papyron"
compress_base
expect_compress_notice "the disk reported an error."
unchanged "$injected" "Compress with EIO at its first rename"
# Past the first rename the job can only be finished: the operator is sent to start again.
fresh_base "$injected"
run_in "$injected" strace -f -o /dev/null -e trace=rename -e inject=rename:error=EIO:when=2 "$papyron"
compress_base
wait_for "Compress could not finish: the disk reported an error." 20
wait_for "Quit and start the program again: it finishes the job then."
pass "Compress with EIO at its second rename told the operator to start again"
send Space
quit_program "after the unfinished Compress"
restart_and_quit "$injected"
same_as "$injected" "$work/compressed" || fail "the next start did not finish the Compress"
[ ! -e "$injected/PCHDR.TMP" ] && [ ! -e "$injected/PCMSG.TMP" ] || fail "copies left after the next start"
pass "Compress with EIO at its second rename: the next start finished it, the base as after"

# --- A read-only base: the program stops with one line naming the file, nothing changed. ---
ro=$work/ro
fresh_base "$ro"
readonly_how=
if chattr +i "$ro/pcplus.hdr" "$ro/pcplus.msg" 2>/dev/null; then
    readonly_how="chattr +i"
    run_ro() { run_in "$ro" sh -c "'$papyron' 2>'$work/ro.err'"; }
elif unshare -m --propagation private true 2>/dev/null; then
    readonly_how="a read-only bind mount"
    run_ro() {
        run_in "$ro" unshare -m --propagation private sh -c \
            "mount --bind '$ro' '$ro' && mount -o remount,bind,ro '$ro' && '$papyron' 2>'$work/ro.err'"
    }
elif command -v setpriv >/dev/null; then
    readonly_how="an unprivileged user"
    chmod 0444 "$ro"/pcplus.*
    chmod 0755 "$work" "$ro"
    run_ro() {
        run_in "$ro" sh -c "setpriv --reuid=65534 --regid=65534 --clear-groups '$papyron' 2>'$work/ro.err'"
    }
fi
if [ -n "$readonly_how" ]; then
    run_ro
    status=$(wait_exit 10)
    [ "$status" = 1 ] || fail "read-only base: exit status $status, not 1"
    [ "$(wc -l <"$work/ro.err")" = 1 ] || fail "read-only base: $(cat "$work/ro.err")"
    grep -q "pcplus.hdr" "$work/ro.err" || fail "read-only base: the file is not named: $(cat "$work/ro.err")"
    chattr -i "$ro"/pcplus.* 2>/dev/null || true
    same_as "$ro" "$work/before" || fail "read-only base: the files changed"
    [ "$(ls -A "$ro" | wc -l)" = 2 ] || fail "read-only base: files left beside it: $(ls -A "$ro")"
    pass "read-only base ($readonly_how): $(cat "$work/ro.err")"
else
    echo "SKIP: no way to make a base read-only for root here (chattr, mount namespace, setpriv)"
fi

# --- A PCPLUS directory that does not exist: the current directory's files are used. ---
cwd=$work/cwd
fresh_base "$cwd"
tmux -L "$TMUX_SOCKET" kill-session -t e2e 2>/dev/null || true
start_pane 80 25 env -C "$cwd" TERM=xterm-256color PCPLUS="$work/nowhere" "$papyron"
wait_for "║     1 " 10
quit_program "PCPLUS missing"
same_as "$cwd" "$work/before" || fail "PCPLUS missing: the base in the current directory changed"
empty=$work/empty
mkdir "$empty"
tmux -L "$TMUX_SOCKET" kill-session -t e2e 2>/dev/null || true
start_pane 80 25 env -C "$empty" TERM=xterm-256color PCPLUS="$work/nowhere" "$papyron"
wait_for "No message base was found in" 10  # said once, a key goes on
send x
quit_program "PCPLUS missing, no base"
[ -f "$empty/pcplus.hdr" ] && [ -f "$empty/pcplus.msg" ] || fail "no empty base made in the current directory"
[ ! -e "$work/nowhere" ] || fail "the missing PCPLUS directory was made"
pass "a missing PCPLUS directory: the current directory's base is used (or made empty)"

echo "$passed passed, 0 failed"
