#!/usr/bin/env bash
# papyron-util's writing commands as a shell user and a cron job run them: post from standard
# input, mark, a purge previewed and then run, the nightly purge with Compress and a backup,
# restore of that backup, repair of a damaged copy taken back by restore, the JSON round trip through import, and a base held by another
# program refused with exit 4 within the wait. check is clean after each step.
# Arguments: the papyron binary (unused) and the build directory.
set -euo pipefail
source "$(dirname "$0")/../support/util_lib.sh"
util_setup "$2"
export ASAN_OPTIONS=detect_leaks=0
clean() { expect 0 check -d "$base" --errors-only; }
# The bytes and modification times of both files.
fingerprint() { stat -c '%s %Y %y' "$base/pcplus.hdr" "$base/pcplus.msg"; cat "$base/pcplus.hdr" "$base/pcplus.msg" | md5sum; }

base="$work/base"
mkdir "$base"
"$build/make_base" "$base" 400 11 >/dev/null
clean

# post: the text from standard input, its number on standard output.
printf 'Caf\xc3\xa9 opens at nine.\n\nA second paragraph that runs on and on past the width of one line of the editor.\n' \
    >"$work/text"
INPUT="$work/text" expect 0 post -d "$base" --to ALL --from SYSOP --subject "Hours" -
[ "$(cat "$work/out")" = 401 ] || fail "post printed '$(cat "$work/out")', not 401"
expect 0 show -d "$base" 401
grep -q '^Café opens at nine.$' "$work/out" || fail "the posted text does not show: $(cat "$work/out")"
clean

# post past a file size limit: the write fails (EFBIG), is taken back and told of. The shell
# leaves SIGXFSZ at its default, which would end the command halfway through the body.
cp -r "$base" "$work/limited"
pair_sum() { cat "$work/limited/pcplus.hdr" "$work/limited/pcplus.msg" | md5sum; }
before=$(pair_sum)
for line in $(seq 25); do echo "A line of the text that takes up most of the width of a line"; done \
    >"$work/long"
blocks=$(($(stat -c %s "$work/limited/pcplus.msg") / 1024 + 1))
(
    ulimit -f "$blocks"
    INPUT="$work/long" expect 3 post -d "$work/limited" --to ALL --from SYSOP --subject Big -
)
has err "the file has reached the largest size allowed"
[ "$(pair_sum)" = "$before" ] || fail "post past a file size limit left bytes behind"

# mark, then a purge previewed (nothing written, times too) and run.
expect 0 mark -d "$base" 1-3 --deleted --yes
expect 0 list -d "$base" --deleted --range 1-3
[ "$(wc -l <"$work/out")" = 3 ] || fail "mark did not mark 1 to 3"
before=$(fingerprint)
sleep 1.1  # a write now would move the times
expect 0 purge -d "$base" --before 1988-02-01 --dry-run
grep -q 'would be marked for deletion' "$work/out" || fail "purge --dry-run said: $(cat "$work/out")"
[ "$(fingerprint)" = "$before" ] || fail "purge --dry-run changed the files or their times"
expect 0 compress -d "$base" --dry-run
[ "$(fingerprint)" = "$before" ] || fail "compress --dry-run changed the files or their times"
# On a terminal, without --yes, purge only shows what it would mark.
if command -v script >/dev/null; then
    script -qec "$util purge -d $base --before 1988-02-01" /dev/null >"$work/out" </dev/null ||
        fail "purge on a terminal failed: $(cat "$work/out")"
    grep -q 'give --yes to mark them' "$work/out" || fail "purge on a terminal said: $(cat "$work/out")"
    [ "$(fingerprint)" = "$before" ] || fail "purge on a terminal without --yes changed the files"
fi

# The nightly job: purge by age with Compress and a backup; then the backup put back.
expect 0 purge --older-than 90 --keep-private --yes --compress --backup "$work/backups" -d "$base"
grep -q '^compressed: ' "$work/out" || fail "the nightly purge did not compress: $(cat "$work/out")"
clean
backup=$(ls -d "$work/backups"/pcplus-*)
expect 0 restore -d "$base" "$backup" --yes
cmp -s "$backup/pcplus.hdr" "$base/pcplus.hdr" && cmp -s "$backup/pcplus.msg" "$base/pcplus.msg" ||
    fail "restore did not put the backup back byte for byte"
clean

# The JSON round trip: the export of a compressed base imported into an empty one.
expect 0 compress -d "$base" --yes
expect 0 export --format json -d "$base" -o "$work/export.json"
mkdir "$work/empty"
: >"$work/empty/pcplus.hdr"
: >"$work/empty/pcplus.msg"
expect 0 import -d "$work/empty" "$work/export.json" --yes
cmp -s "$base/pcplus.hdr" "$work/empty/pcplus.hdr" && cmp -s "$base/pcplus.msg" "$work/empty/pcplus.msg" ||
    fail "the JSON round trip is not byte for byte"

# A damaged copy mended: a partial record and a body cut short; check is clean after.
mkdir "$work/damaged"
cp "$base/pcplus.hdr" "$base/pcplus.msg" "$work/damaged/"
printf 'xyz' >>"$work/damaged/pcplus.hdr"
truncate -s -100 "$work/damaged/pcplus.msg"
expect 3 mark -d "$work/damaged" 1 --deleted
grep -q "papyron-util repair" "$work/err" || fail "a damaged base was not pointed at repair: $(cat "$work/err")"
expect 0 repair -d "$work/damaged" --dry-run
grep -q '^would fix: ' "$work/out" || fail "repair --dry-run said: $(cat "$work/out")"
cp "$work/damaged/pcplus.hdr" "$work/damaged.hdr"
cp "$work/damaged/pcplus.msg" "$work/damaged.msg"
expect 0 repair -d "$work/damaged" --yes --backup "$work/repairs"
expect 0 check -d "$work/damaged" --errors-only
# The repair taken back: its backup restores the damaged pair byte for byte.
expect 0 restore -d "$work/damaged" "$(ls -d "$work/repairs"/pcplus-*)" --yes
cmp -s "$work/damaged.hdr" "$work/damaged/pcplus.hdr" && cmp -s "$work/damaged.msg" "$work/damaged/pcplus.msg" ||
    fail "restore of repair's backup did not give the damaged pair back byte for byte"
[ -z "$(ls "$work/damaged" | grep -v '^pcplus\.')" ] || fail "restore left files beside the base: $(ls "$work/damaged")"

# Another program holding the write lock: exit 4 within the wait, nothing changed.
python3 - "$base/pcplus.hdr" "$work/locked" <<'PY' &
import fcntl, os, struct, sys, time
fd = os.open(sys.argv[1], os.O_RDWR)
fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack("hhqqi", fcntl.F_WRLCK, 0, 0, 0, 0))
open(sys.argv[2], "w").close()
time.sleep(60)
PY
holder=$!
for _ in $(seq 100); do [ -e "$work/locked" ] && break; sleep 0.1; done
[ -e "$work/locked" ] || fail "the second process did not take the lock"
before=$(fingerprint)
start=$(date +%s%N)
expect 4 mark -d "$base" 5 --deleted --wait 1
elapsed=$((($(date +%s%N) - start) / 1000000))
grep -q 'Another program is using the message base' "$work/err" || fail "exit 4 said: $(cat "$work/err")"
[ "$elapsed" -lt 10000 ] || fail "the wait of one second took $elapsed ms"
[ "$(fingerprint)" = "$before" ] || fail "a busy base was changed"
kill "$holder"
wait "$holder" 2>/dev/null || true
holder=
expect 0 mark -d "$base" 5 --deleted --wait 1
# A program keeping the text file open for writing (a board's host mode; a reader holds up
# nothing): compress, restore and repair refuse with exit 4 naming it, and change nothing.
python3 -c 'import sys, time; f = open(sys.argv[1], "ab"); open(sys.argv[2], "w").close(); time.sleep(60)' \
    "$base/pcplus.msg" "$work/opened" &
holder=$!
for _ in $(seq 100); do [ -e "$work/opened" ] && break; sleep 0.1; done
before=$(fingerprint)
for command in "compress" "restore $backup" "repair"; do
    # repair needs something to mend to come so far; the copy it would write is not made.
    [ "$command" != repair ] || { printf 'xyz' >>"$base/pcplus.hdr"; before=$(fingerprint); }
    # shellcheck disable=SC2086
    expect 4 $command --yes -d "$base"
    grep -q "python3 (process $holder) holds .*pcplus.msg" "$work/err" ||
        fail "$command beside a program holding the file said: $(cat "$work/err")"
done
[ "$(fingerprint)" = "$before" ] || fail "a base held open was changed"
kill "$holder"
wait "$holder" 2>/dev/null || true
holder=
expect 0 repair -d "$base" --yes
clean
echo "papyron-util writing commands: end to end passed"
