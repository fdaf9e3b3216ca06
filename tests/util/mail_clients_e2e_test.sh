#!/usr/bin/env bash
# The mbox export in real mail programs, and mail they wrote coming back: python's mailbox
# module reads every message; mutt (read-only, no configuration, in tmux) lists every
# message with its date, sender and subject, flags the deleted one and shows the replies as
# a thread; three messages copied out of that mutt session into a new mbox import into an
# empty base with their fields and texts intact.
# Arguments: the papyron binary (unused) and the build directory.
set -euo pipefail
here=$(dirname "$0")
source "$here/../support/tmux_lib.sh"
source "$here/../support/util_lib.sh"
e2e_setup "$@"
util_setup "$2"
command -v mutt >/dev/null || fail "mutt is not installed (devtools/install_deps.sh test)"
export ASAN_OPTIONS=detect_leaks=0 TZ=America/New_York LANG=C.UTF-8

# Eight messages (one deleted, one private) and a reply to the first with a reply to it.
base_of 8 3 >/dev/null
"$util" post -d "$base" --to SYSOP --from "RAY WHITE" --subject "(1)-Question about ZMODEM" - \
    <<<"Try the batch mode." >/dev/null
printf 'It worked, thanks.\nFrom now on I use it.\n' |
    "$util" post -d "$base" --to "RAY WHITE" --from SYSOP --subject "(9)-Question about ZMODEM" - \
        >/dev/null
"$util" list -d "$base" --json >"$work/list.json"
"$util" export --format mbox -d "$base" -o "$work/base.mbox"

python3 - "$work/base.mbox" "$work/list.json" <<'PY' || fail "python's mailbox module disagrees"
import json, mailbox, sys
listed = json.load(open(sys.argv[2]))["messages"]
read = list(mailbox.mbox(sys.argv[1]))
assert len(read) == len(listed), (len(read), len(listed))
for message, entry in zip(read, listed):
    assert message["Subject"] == entry["subject"], (message["Subject"], entry["subject"])
    assert entry["from"] in message["From"], (message["From"], entry["from"])
    assert ("D" in (message["X-Status"] or "")) == entry["deleted"], entry
PY

# mutt's index: the number, the flags, the date in the local zone, the sender, the subject.
mkdir "$work/home"
start_pane 120 30 env HOME="$work/home" mutt -f "$work/base.mbox" -R -n -F /dev/null \
    -e "set folder=$work/home" -e 'set sort=threads' -e 'set ascii_chars=yes' \
    -e 'set index_format="%4C %Z %[%Y-%m-%d %H:%M] %-20.20n %s"'
wait_for "Msgs:10"
screen_text >"$work/index"
python3 - "$work/index" "$work/list.json" <<'PY' || { cat "$work/index" >&2; fail "mutt's index"; }
import json, re, sys
index = open(sys.argv[1]).read()
for m in json.load(open(sys.argv[2]))["messages"]:
    month, day, year = m["date"].split("/")
    year = ("19" if int(year) >= 80 else "20") + year
    when = f"{year}-{month}-{day} {m['time'][:5]}"
    flags = "OD" if m["deleted"] else "O "
    row = re.compile(r"^ +\d+ " + flags + " +" + re.escape(when) + " " + re.escape(m["from"]) +
                     r" +[ `\->]*" + re.escape(m["subject"]) + "$", re.M)
    assert row.search(index), f"no row for {m}"
assert re.search(r"^ +\d+ O .* RAY WHITE +`->\(1\)-Question about ZMODEM$", index, re.M), "no thread"
assert re.search(r"^ +\d+ O .* SYSOP +  `->\(9\)-Question about ZMODEM$", index, re.M), "no reply to the reply"
assert "Del:1" in index
PY

# Tag the thread, copy it to a new mbox, quit.
send T
wait_for "Tag messages matching:"
send_text "~s ZMODEM"
send Enter
wait_for "Tag:3"
send_text ";C"
wait_for "Copy tagged to mailbox"
send C-u
send_text "$work/saved.mbox"
send Enter
wait_for "Create $work/saved.mbox?"
send y
for ((i = 0; i < 100; i++)); do [ -s "$work/saved.mbox" ] && break; sleep 0.05; done
send q
[ "$(wait_exit)" = 0 ] || fail "mutt did not end well"
grep -q '^>From now on' "$work/saved.mbox" || fail "mutt did not quote the \"From \" line"

# The copies come in as the base held them.
mkdir "$work/into"
"$util" init -d "$work/into" >/dev/null
"$util" import --format mbox "$work/saved.mbox" -d "$work/into" >/dev/null 2>&1
"$util" import --format mbox "$work/saved.mbox" -d "$work/into" --yes >"$work/out" ||
    fail "the import of mutt's mbox failed"
[ "$(cat "$work/out")" = "imported 3 messages as 1 to 3" ] || fail "import said: $(cat "$work/out")"
i=1
for n in 1 9 10; do
    # show's form, its first line without the position: To, date and time, From, Re, text.
    "$util" show -d "$base" "$n" | sed '1s/^Msg: *[0-9]* *//' >"$work/was"
    "$util" show -d "$work/into" "$i" | sed '1s/^Msg: *[0-9]* *//' >"$work/now"
    diff "$work/was" "$work/now" >&2 || fail "message $n did not come back as it was"
    i=$((i + 1))
done
echo "PASS"
