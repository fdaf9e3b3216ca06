#!/usr/bin/env bash
# papyron-util as a shell user runs it: the built executable on a generated base and on a
# small base with awkward bytes; the exit statuses a cron job acts on, standard error only for
# failures, an mbox export read back by Python's mailbox module, the JSON export against the
# files' bytes, check on a damaged copy, and --raw refused on a terminal.
# Arguments: the papyron binary (unused) and the build directory.
set -euo pipefail
source "$(dirname "$0")/../support/util_lib.sh"
util_setup "$2"

mkdir "$work/big" "$work/small" "$work/empty"
"$build/make_base" "$work/big" 500 7

# The small base: a body line beginning "From ", one beginning ">From ", an upper-half letter
# (0x82, e acute) in the subject and the text, and control bytes in From.
python3 - "$work/small" <<'PY'
import struct, sys
def record(number, offset, body, flags, to, frm, re, date, time):
    pad = lambda text, size: text + b"\0" * (size - len(text))
    return (struct.pack("<HIHB", number, offset, len(body), flags) + pad(to, 31) + pad(frm, 31)
            + pad(re, 37) + pad(date, 9) + pad(time, 9) + b"\0\0")
bodies = [b"From the sysop\r>From a quote\rCaf\x82 tonight", b"Second\r\rmessage \x1b[2J"]
heads = [record(1, 0, bodies[0], 0, b"ALL", b"SYSOP", b"Caf\x82 meeting", b"03/05/88", b"14:07:09"),
         record(2, len(bodies[0]), bodies[1], 1, b"JOHN SMITH", b"A\x01B", b"Hello", b"12/31/99", b"23:59:59")]
open(sys.argv[1] + "/pcplus.hdr", "wb").write(b"".join(heads))
open(sys.argv[1] + "/pcplus.msg", "wb").write(b"".join(bodies))
PY

# --- the tool itself ---
expect 0 --version
grep -q '^papyron-util [0-9]' "$work/out" || fail "--version: $(cat "$work/out")"
expect 0 --help
grep -q 'check' "$work/out" || fail "--help lists no commands"
expect 0 export --help
expect 2
grep -q '^Usage: papyron-util' "$work/err" || fail "no usage line: $(cat "$work/err")"
expect 2 list --since yesterday -d "$work/big"
expect 2 nosuchcommand

# --- finding the base ---
expect 3 list -d "$work/empty"
grep -q "No message base in $work/empty/" "$work/err" || fail "exit 3 without the path: $(cat "$work/err")"
[ -z "$(ls -A "$work/empty")" ] || fail "a reading command created files"
(cd "$work/empty" && PCPLUS="$work/big" "$util" list >/dev/null) || fail "PCPLUS not followed"
(cd "$work/big" && "$util" list >/dev/null) || fail "the current directory not used"

# --- list, show, search ---
expect 0 list -d "$work/big"
[ "$(wc -l <"$work/out")" = 500 ] || fail "list gave $(wc -l <"$work/out") lines"
expect 1 list --from "NOBODY AT ALL" -d "$work/big"
[ ! -s "$work/out" ] || fail "list with no match printed something"
expect 0 show 1 2 -d "$work/small"
grep -q '^Msg: 2 ' "$work/out" || fail "show: $(cat "$work/out")"
grep -q 'Café tonight' "$work/out" || fail "show: the upper-half letter"
! grep -q $'\x1b' "$work/out" || fail "show let an escape through"
expect 0 search CAFé -d "$work/small"
expect 1 search CAFÉ -d "$work/small"  # É is another letter: only a to z fold, as in Find
expect 1 search 'no such words anywhere' -d "$work/big"
expect 0 search --regex 'modem|baud' --in body -d "$work/big"

# --- mbox read back by Python's mailbox module ---
TZ=America/New_York expect 0 export --format mbox -o "$work/small.mbox" -d "$work/small"
python3 - "$work/small.mbox" <<'PY' || fail "the mbox export did not read back"
import mailbox, sys, email.header, email.utils
box = mailbox.mbox(sys.argv[1])
messages = list(box)
assert len(messages) == 2, len(messages)
first, second = messages
subject = str(email.header.make_header(email.header.decode_header(first["Subject"])))
assert subject == "Café meeting", subject
assert first["X-Papyron-Number"] == "1"
assert email.utils.parsedate_to_datetime(first["Date"]).isoformat() == "1988-03-05T14:07:09-05:00"
assert first["Status"] == "O" and second["X-Status"] is None
body = first.get_payload(decode=True).decode("utf-8").split("\n")
assert body[:3] == [">From the sysop", ">>From a quote", "Café tonight"], body
assert "private" in second["X-Papyron-Flags"]
assert "\x1b" not in second.get_payload()
PY
expect 0 export --format mbox -o "$work/big.mbox" -d "$work/big"
python3 -c 'import mailbox, sys; n = len(mailbox.mbox(sys.argv[1])); sys.exit(n != 500 and f"{n} messages")' \
    "$work/big.mbox" || fail "the large mbox export"
# Every message of a full base has a Message-ID of its own.
mkdir "$work/full"
"$build/make_base" "$work/full" 65535 11
expect 0 export --format mbox -o "$work/full.mbox" -d "$work/full"
ids=$(grep -c '^Message-ID: <' "$work/full.mbox")
unique=$(grep '^Message-ID: <' "$work/full.mbox" | sort -u | wc -l)
[ "$ids" = 65535 ] && [ "$unique" = 65535 ] || fail "$ids Message-IDs, $unique distinct"
rm -r "$work/full" "$work/full.mbox"

# --- the JSON export holds the files' bytes ---
expect 0 export --json -d "$work/big" -o "$work/big.json"
python3 - "$work/big.json" "$work/big" <<'PY' || fail "the JSON export is not lossless"
import base64, json, sys
doc = json.load(open(sys.argv[1]))
headers = b"".join(base64.b64decode(m["record"]) for m in doc["messages"])
texts = b"".join(base64.b64decode(m["body"]) for m in doc["messages"])
assert headers == open(sys.argv[2] + "/pcplus.hdr", "rb").read()
assert texts == open(sys.argv[2] + "/pcplus.msg", "rb").read()
PY

# --- stats and check ---
expect 0 stats --json -d "$work/big"
python3 -c 'import json, sys; d = json.load(sys.stdin); sys.exit(d["message_count"] != 500)' <"$work/out" ||
    fail "stats: $(cat "$work/out")"
expect 0 check -d "$work/big"
grep -q 'the base is clean' "$work/out" || fail "check on a clean base: $(cat "$work/out")"
cp -r "$work/big" "$work/damaged"
truncate -s -100 "$work/damaged/pcplus.msg"
printf 'xy' >>"$work/damaged/pcplus.hdr"
expect 1 check -d "$work/damaged"
grep -q '^error: record 500: its body' "$work/out" || fail "check: $(cat "$work/out")"
grep -q '^error: the header file is not a whole number' "$work/out" || fail "check: $(cat "$work/out")"
grep -q '^check: 500 messages, 2 errors' "$work/out" || fail "check's summary: $(tail -1 "$work/out")"
expect 1 check --errors-only --json -d "$work/damaged"
python3 -c 'import json, sys; d = json.load(sys.stdin); sys.exit(d["errors"] != 2)' <"$work/out" ||
    fail "check --json: $(cat "$work/out")"

# --- raw bytes: to a pipe yes, to a terminal never ---
"$util" show 2 --raw -d "$work/small" | grep -q $'\x1b\[2J' || fail "--raw to a pipe lost the stored bytes"
if command -v script >/dev/null; then
    status=0
    script -qec "'$util' list --raw -d '$work/small'" /dev/null >"$work/tty" 2>&1 || status=$?
    [ "$status" = 2 ] || fail "--raw on a terminal exited $status: $(cat "$work/tty")"
fi
echo "papyron-util end to end: all passed"
