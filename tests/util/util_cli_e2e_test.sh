#!/usr/bin/env bash
# papyron-util's command line as a new user meets it, the built executable run from the shell:
# an unknown command answered with the nearest and the list, help COMMAND, "-" for standard
# output, one syntax for positions, a directory with no base and init.
# Arguments: the papyron binary (unused) and the build directory.
set -euo pipefail
source "$(dirname "$0")/../support/util_lib.sh"
util_setup "$2"

mkdir "$work/big" "$work/empty"
"$build/make_base" "$work/big" 30 7

# --- unknown commands and help ---
for typed in frobnicate ls lsit exprot; do
    expect 2 "$typed" -d "$work/big"
    has err "\"$typed\" is not a command"
    has err "The commands: list, show, search"
    has err "papyron-util help COMMAND"
done
expect 2 ls; has err 'Did you mean "list"?'
expect 2 exprot; has err 'Did you mean "export"?'
expect 2 frobnicate; ! grep -q "Did you mean" "$work/err" || fail "a far word got a suggestion"
expect 0 help
has out "Subcommands:"; has out "repair"
expect 0 help export
has out "Usage: papyron-util export"; has out "--format"
expect 0 -d "$work/big" help show
has out "Usage: papyron-util show"
expect 2 help frobnicate
has err '"frobnicate" is not a command'

# --- "-" is standard output; positions alike everywhere ---
expect 0 export -o - --format json -d "$work/big"
[ ! -e ./- ] && [ ! -e "$work/big/-" ] || fail "-o - made a file named -"
python3 -c 'import json,sys; assert len(json.load(open(sys.argv[1]))["messages"]) == 30' "$work/out" ||
    fail "-o - did not write the export to standard output"
positions() { python3 -c 'import json,sys; print(" ".join(str(m["position"]) for m in json.load(open(sys.argv[1]))["messages"]))' "$work/out"; }
for form in "1-2" "2,1" "1-2 5" "28-" "3,5-6,9"; do
    # shellcheck disable=SC2086
    expect 0 show --json $form -d "$work/big"
    shown=$(positions)
    expect 0 list --json --range "${form// /,}" -d "$work/big"
    listed=$(positions)
    case "$form" in
        "1-2") want_show="1 2" want_list="1 2" ;;
        "2,1") want_show="2 1" want_list="1 2" ;;
        "1-2 5") want_show="1 2 5" want_list="1 2 5" ;;
        "28-") want_show="28 29 30" want_list="28 29 30" ;;
        "3,5-6,9") want_show="3 5 6 9" want_list="3 5 6 9" ;;
    esac
    [ "$shown" = "$want_show" ] || fail "show $form gave $shown"
    [ "$listed" = "$want_list" ] || fail "list --range $form gave $listed"
done
expect 2 show 2-1 -d "$work/big"; has err "ends before it starts"
expect 2 show 1-x -d "$work/big"; has err '"1-x" is not a message position'
expect 2 show 31 -d "$work/big"; has err "There is no message 31: the base holds 30 messages"
cp "$work/big/pcplus.hdr" "$work/big/pcplus.msg" "$work/empty/"
expect 0 mark --private 2,4-5 --yes -d "$work/empty"
expect 0 list --range 1-6 --json -d "$work/empty"
python3 -c 'import json,sys; print(" ".join(str(m["position"]) for m in json.load(open(sys.argv[1]))["messages"] if m["private"]))' "$work/out" >"$work/marked"
[ "$(cat "$work/marked")" = "2 4 5" ] || fail "mark 2,4-5 marked $(cat "$work/marked")"
rm "$work/empty"/pcplus.*

# --- no base, and init ---
(cd "$work/empty" && expect 3 list)
has err "No message base in the current directory ($work/empty)"
grep -q "with: papyron-util init$" "$work/err" || fail "no init hint: $(cat "$work/err")"
expect 3 list -d "$work/empty"
has err "-d DIR or the PCPLUS variable"
has err "with: papyron-util init -d $work/empty"
expect 3 post --to A --from B --subject C -d "$work/empty" </dev/null
has err "No message base in $work/empty"
(cd "$work/empty" && PCPLUS="$work/nowhere" expect 3 list)
has err "PCPLUS ($work/nowhere) holds no base either"
expect 3 list -d "$work/nowhere"; has err "There is no directory $work/nowhere/"
[ -z "$(ls -A "$work/empty")" ] || fail "a refused command created files"
mkdir "$work/with space"
expect 3 list -d "$work/with space"
has err "with: papyron-util init -d \"$work/with space\""
expect 0 init -d "$work/with space"
has out "Created an empty message base in $work/with space/"
[ -f "$work/with space/pcplus.hdr" ] && [ ! -s "$work/with space/pcplus.hdr" ] &&
    [ -f "$work/with space/pcplus.msg" ] || fail "init did not create the two empty files"
expect 1 list -d "$work/with space"
echo "Hello" | "$util" post --to ALL --from SYSOP --subject Hi -d "$work/with space" >/dev/null ||
    fail "post into the new base"
expect 3 init -d "$work/with space"
has err "A message base is in $work/with space/ already"
[ "$(stat -c %s "$work/with space/pcplus.hdr")" = 128 ] || fail "init touched a base that was there"
touch "$work/empty/PCPLUS.MSG"
expect 3 init -d "$work/empty"; has err "already"
expect 3 init -d "$work/nowhere"; has err "There is no directory"
# A file given as the directory: the look fails, and that is no base found there.
expect 3 init -d "$work/with space/pcplus.hdr"
has err "Cannot look at $work/with space/pcplus.hdr/pcplus.hdr: not a directory; nothing was created"
(cd "$work/empty" && rm PCPLUS.MSG && expect 0 init --json)
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d["message_count"] == 0 and d["header_file"].endswith("pcplus.hdr")' "$work/out" ||
    fail "init --json: $(cat "$work/out")"
# --- -q: the summary line and errors only ---
for command in list show search export stats check init post import mark purge compress restore repair; do
    expect 0 "$command" --help
    has out "-q,--quiet"
done
mkdir "$work/quiet"
"$build/make_base" "$work/quiet" 40 3
lines() { wc -l <"$work/out" | tr -d ' '; }
expect 0 list -q -d "$work/quiet"; [ "$(lines)" = 1 ] && has out "40 messages"
expect 1 search -q 'no such words at all' -d "$work/quiet"; has out "0 messages match"
expect 0 check -q -d "$work/quiet"; [ "$(lines)" = 1 ] || fail "check -q: $(cat "$work/out")"
expect 0 stats --quiet -d "$work/quiet"; [ "$(lines)" = 1 ] && has out "Messages:"
expect 0 compress -q --dry-run -d "$work/quiet"; [ "$(lines)" = 1 ] || fail "compress -q: $(cat "$work/out")"
expect 0 list --json -q -d "$work/quiet"
python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$work/out" || fail "-q broke --json"
expect 0 purge -q --dry-run --older-than 1 -d "$work/quiet"; [ "$(lines)" = 1 ] && has out "would be marked"
expect 0 purge -q --yes --older-than 1 --compress -d "$work/quiet"
[ "$(lines)" = 2 ] || fail "purge -q --compress: $(cat "$work/out")"
! grep -q "would free" "$work/out" || fail "purge --compress still says what a Compress would free"
has out "compressed:"
# --- hints name the command as it would work, pasted ---
mkdir "$work/dam aged"
"$build/make_base" "$work/dam aged" 5 1
head -c 600 "$work/dam aged/pcplus.hdr" >"$work/hdr" && mv "$work/hdr" "$work/dam aged/pcplus.hdr"
expect 3 mark 1 --deleted --yes -d "$work/dam aged"
hint=$(sed -n "s/.*: '\(papyron-util check[^']*\)' lists the damage.*/\1/p" "$work/err")
[ -n "$hint" ] || fail "no pasteable check hint: $(cat "$work/err")"
(cd / && PATH="$build:$PATH" bash -c "$hint" >/dev/null) && fail "the pasted hint found no damage"
[ $? = 1 ] || fail "the pasted hint '$hint' did not run check on that base"
# --- the parser's errors in the tool's words, one case convention ---
b=$work/big
while IFS='|' read -r args said; do
    # shellcheck disable=SC2086
    expect 2 $args
    has err "papyron-util: $said"
    ! head -1 "$work/err" | grep -qE "Could not convert|Option Group|not in range|is required|was not expected|\[|\{" ||
        fail "papyron-util $args: the parser's own words: $(cat "$work/err")"
    has err "Run 'papyron-util help ${args%% *}' for more."
done <<EOT
purge --keep-last abc -d $b|--keep-last N takes a number; "abc" is not one.
purge --wait 5000 --older-than 1 -d $b|--wait SECONDS takes a number from 0 to 3600, not 5000.
mark 1 -d $b|mark needs one of --deleted, --undeleted, --private or --public.
mark 1 --deleted --public -d $b|mark takes only one of --deleted, --undeleted, --private and --public.
post --from X -d $b|post needs --to NAME.
list --sort size -d $b|--sort takes position or date, not "size".
list --deleted --not-deleted -d $b|--deleted and --not-deleted cannot be given together.
purge --backup x --older-than 1 -d $b|--backup goes only with --compress.
list extra -d $b|list takes no further argument: "extra".
list -x -d $b|list has no option -x.
show -d $b|show needs N...
EOT
expect 2; has err "papyron-util: A command is needed."
# every error begins with a capital letter, a command's name or an option
for args in "show 99 -d $b" "list --since soon -d $b" "import $work/nothing.json -d $b" "list --from é☃ -d $b"; do
    # shellcheck disable=SC2086
    "$util" $args >/dev/null 2>"$work/err" && fail "papyron-util $args succeeded"
    head -1 "$work/err" | grep -qE '^papyron-util: ([A-Z]|--|[a-z]+ )' || fail "case: $(head -1 "$work/err")"
done
expect 2 list --from "é☃" -d "$b"; has err "--from, character 2: the character has no code page 437 form"
expect 2 post --to ALL --from SYSOP --subject "Snow ☃ day" -d "$b" </dev/null
has err "--subject, character 6: the character has no code page 437 form"
printf 'a☃\n' | "$util" post --to "ALL ☃" --from SYSOP --subject "Snow ☃ day" --lossy --json -d "$b" >"$work/out" ||
    fail "post --lossy refused a header text"
python3 -c 'import json,sys; p=json.load(open(sys.argv[1]))["posted"]; assert (p["to"], p["subject"]) == ("ALL ?", "Snow ? day"), p' "$work/out" ||
    fail "--lossy did not apply to the header texts: $(cat "$work/out")"
# --- JSON in one shape: the paths and message_count everywhere, messages always an array ---
mkdir "$work/shape" "$work/shape/backups"
"$build/make_base" "$work/shape" 12 5
"$util" compress --yes --backup "$work/shape/backups" -d "$work/shape" >/dev/null
backup=$(ls -d "$work/shape/backups"/pcplus-*)
"$util" export --format json -o "$work/shape.json" -d "$work/shape"
printf 'Hello\n' >"$work/text"
while read -r args; do
    # shellcheck disable=SC2086
    "$util" $args --json -d "$work/shape" >"$work/out" 2>"$work/err" </dev/null || [ $? = 1 ] ||
        fail "papyron-util $args --json: $(cat "$work/err")"
    python3 - "$work/out" "$args" <<'PY' || fail "papyron-util $args --json: $(cat "$work/out")"
import json, sys
doc = json.load(open(sys.argv[1]))
assert isinstance(doc.get("header_file"), str) and isinstance(doc.get("text_file"), str), "paths"
assert type(doc.get("message_count")) is int, "message_count"
assert "messages" not in doc or isinstance(doc["messages"], list), "messages"
for key, value in doc.items():
    assert not (key.endswith("_count") and type(value) is not int), key
if sys.argv[2].startswith("restore"):
    for pair in ("backup", "replaced"):
        assert set(doc[pair]) == {"message_count", "header_file_bytes", "text_file_bytes"}, doc
        assert all(type(v) is int for v in doc[pair].values()), doc
PY
done <<EOT
list
show 1-2
search modem
export
stats
check
post --to ALL --from SYSOP --subject Hi $work/text
import $work/shape.json
mark 1 --deleted
purge --older-than 1 --dry-run
compress --dry-run
restore --dry-run $backup
repair --dry-run
EOT
mkdir "$work/fresh"
"$util" init --json -d "$work/fresh" >"$work/out"
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d["message_count"] == 0 and "header_file" in d' "$work/out"

# --- list on a terminal fits its width under a heading; to a pipe the fields are whole ---
pty() { python3 "$(dirname "$0")/../support/pty_run.py" "$@"; }
"$util" list -d "$work/big" >"$work/piped"
for columns in 80 100 60 200; do
    pty "$columns" 24 "$work/tty" "$util" list -d "$work/big" || fail "list on a terminal failed"
    head -1 "$work/tty" | grep -q '^Msg # To  *From  *Re  *Date  *Time  *P D$' || fail "no heading: $(head -1 "$work/tty")"
    [ "$(($(wc -l <"$work/tty") - 1))" = "$(wc -l <"$work/piped")" ] || fail "the terminal got other messages"
    longest=$(python3 -c 'import sys; print(max(len(l) for l in open(sys.argv[1], encoding="utf-8").read().splitlines()))' "$work/tty")
    [ "$longest" -le "$columns" ] || fail "a line of $longest columns on a terminal of $columns"
done
pty 80 24 "$work/tty" "$util" list -d "$work/big"
sed -n 2p "$work/tty" | grep -qE '^ {0,4}[0-9]+ .{15} .{15} .{16} [0-9/]{8} [0-9:]{8}' ||
    fail "80 columns: not the main screen's columns: $(sed -n 2p "$work/tty")"
pty 80 24 "$work/tty" "$util" list --wide -d "$work/big"
cmp -s "$work/tty" "$work/piped" || fail "list --wide on a terminal is not the piped form"
[ "$(head -c 5 "$work/piped")" != "Msg #" ] || fail "a heading went into a pipe"

# --- bash completion: commands, options, their values, directories ---
completion=$(dirname "$0")/../../packaging/completion
completed() {
    (
        PATH="$build:$PATH"
        # shellcheck disable=SC1091
        source "$completion/papyron-util.bash"
        COMP_WORDS=(papyron-util "$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _papyron_util
        printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
    )
}
[ "$(completed li)" = "list " ] || fail "li: $(completed li)"
[ "$(completed re)" = "repair restore " ] || fail "re: $(completed re)"
[ "$(completed help ex)" = "export " ] || fail "help ex: $(completed help ex)"
[ "$(completed -d "$work/big" sh)" = "show " ] || fail "-d DIR sh: $(completed -d "$work/big" sh)"
[ "$(completed export --fo)" = "--format " ] || fail "export --fo: $(completed export --fo)"
[ "$(completed export --format "")" = "json mbox text " ] || fail "--format: $(completed export --format "")"
[ "$(completed purge --keep-p)" = "--keep-private " ] || fail "purge --keep-p: $(completed purge --keep-p)"
[ "$(completed list -d "$work/wi")" = "$work/with space " ] || fail "-d: $(completed list -d "$work/wi")"
[[ "$(completed import "$work/sha")" == *"$work/shape.json"* ]] || fail "import FILE: $(completed import "$work/sha")"
all=$(completed "")
for command in list show search export stats check init post import mark purge compress restore repair help; do
    [[ " $all" == *" $command "* ]] || fail "no $command in: $all"
done
if command -v zsh >/dev/null; then zsh -n "$completion/_papyron-util" || fail "the zsh completion does not parse"; fi

# --- a progress line on a terminal's standard error, erased at the end; none elsewhere ---
mkdir "$work/slow" "$work/slow/backups" "$work/into"
"$build/make_base" "$work/slow" 3000 9
"$util" init -d "$work/into" >/dev/null
progress() {  # progress WORD COMMAND...: run on a terminal, the line seen and erased
    local word=$1
    shift
    local started=$SECONDS
    pty 100 24 "$work/tty" "$util" "$@" || fail "papyron-util $* on a terminal failed"
    local seconds=$((SECONDS - started + 1)) draws
    grep -qa $'\r'"$word [0-9,]* of [0-9,]* [a-z]* \[[#.]*\]" "$work/tty" || fail "$word: no progress line: $(cat -v "$work/tty" | head -c 300)"
    grep -qa $'\r\e\[K' "$work/tty" || fail "$word: the line was not erased"
    draws=$(tr -cd '\r' <"$work/tty" | wc -c)
    [ "$draws" -le $((seconds * 10 + 2)) ] || fail "$word: $draws draws in $seconds seconds"
}
progress Exporting export --format json -o "$work/slow.json" -d "$work/slow"
progress Importing import --yes "$work/slow.json" -d "$work/into"
progress Compressing compress --yes --backup "$work/slow/backups" -d "$work/slow"
progress Restoring restore --yes "$work/slow/backups"/pcplus-* -d "$work/slow"
dd if=/dev/zero bs=1 count=5 >>"$work/slow/pcplus.hdr" 2>/dev/null
progress Repairing repair --yes -d "$work/slow"
pty 100 24 "$work/tty" "$util" -q export --format json -o "$work/slow2.json" -d "$work/slow"
! grep -qa "Exporting" "$work/tty" || fail "-q still drew the progress line"
pty 100 24 "$work/tty" "$util" export --format json -d "$work/slow"
! grep -qa "Exporting" "$work/tty" || fail "an export to the terminal drew a progress line in it"
"$util" export --format json -o "$work/slow3.json" -d "$work/slow" 2>"$work/err" </dev/null
[ ! -s "$work/err" ] || fail "a progress line where standard error is no terminal"
cmp -s "$work/slow2.json" "$work/slow3.json" || fail "the export differs with the terminal"

# --- stats: the traffic as bar charts on a terminal, the numbers alone elsewhere ---
mkdir "$work/busy"
"$build/make_base" "$work/busy" 400 4
"$util" stats -d "$work/busy" >"$work/piped"
! grep -q "per month" "$work/piped" || fail "charts went into a pipe"
for columns in 60 100; do
    pty "$columns" 24 "$work/tty" "$util" stats -d "$work/busy"
    for title in "Messages per month:" "Messages per weekday:" "Messages per hour of the day:" "Top senders:" "Top addressees:"; do
        grep -qF "$title" "$work/tty" || fail "no chart '$title' at $columns columns"
    done
    grep -q "█" "$work/tty" || fail "no bars in block characters"
    head -n "$(wc -l <"$work/piped")" "$work/tty" | cmp -s - "$work/piped" || fail "the numbers differ on a terminal"
    # the charts (below the numbers, which are as they are in a pipe) fit the width
    longest=$(python3 -c 'import sys; t=open(sys.argv[1], encoding="utf-8").read(); print(max(len(l) for l in t[t.index("Messages per month:"):].splitlines()))' "$work/tty")
    [ "$longest" -le "$columns" ] || fail "a chart line of $longest columns on a terminal of $columns"
done
python3 - "$work/weekdays" <<'PY'
import struct, sys, os
os.makedirs(sys.argv[1])
def record(n, date, time):
    pad = lambda text, size: text + b"\0" * (size - len(text))
    return struct.pack("<HIHB", n, 0, 0, 0) + pad(b"ALL", 31) + pad(b"SYSOP", 31) + pad(b"x", 37) + pad(date, 9) + pad(time, 9) + b"\0\0"
dates = [(b"12/25/26", b"23:10:00"), (b"03/05/88", b"14:07:09"), (b"03/05/88", b"14:59:59"), (b"13/45/99", b"10:00:00"), (b"01/07/88", b"xx")]
open(sys.argv[1] + "/pcplus.hdr", "wb").write(b"".join(record(i + 1, d, t) for i, (d, t) in enumerate(dates)))
open(sys.argv[1] + "/pcplus.msg", "wb").close()
PY
expect 0 stats --json -d "$work/weekdays"
python3 - "$work/out" <<'PY' || fail "stats --json series: $(cat "$work/out")"
import json, sys
d = json.load(open(sys.argv[1]))
weekdays = {w["weekday"]: w["count"] for w in d["per_weekday"]}
assert weekdays == {"Monday": 0, "Tuesday": 0, "Wednesday": 0, "Thursday": 1, "Friday": 1, "Saturday": 2, "Sunday": 0}, weekdays
hours = [h["count"] for h in d["per_hour"]]
assert len(hours) == 24 and hours[14] == 2 and hours[23] == 1 and sum(hours) == 3, hours
months = d["per_month"]
assert months[0] == {"month": "1988-01", "count": 1} and months[2] == {"month": "1988-03", "count": 2}, months[:3]
assert months[-1] == {"month": "2026-12", "count": 1} and len(months) == (2026 - 1988) * 12 + 12, len(months)
assert sum(m["count"] for m in months) + d["undated"] == d["message_count"] == 5
PY
pty 80 24 "$work/tty" "$util" stats -d "$work/weekdays"
grep -q "1 message with a date that does not parse, in none of the charts" "$work/tty" || fail "undated not counted apart"

echo "papyron-util's command line: all passed"
