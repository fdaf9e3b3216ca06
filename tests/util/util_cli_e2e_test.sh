#!/usr/bin/env bash
# papyron-util's command line as a new user meets it, the built executable run from the shell:
# an unknown command answered with the nearest and the list, help COMMAND, "-" for standard
# output, one syntax for positions, a directory with no base and init.
# Arguments: the papyron binary (unused) and the build directory.
set -euo pipefail
build=$(realpath "$2")
util="$build/papyron-util"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# expect STATUS COMMAND...: runs the tool, keeping its output in $work/out and $work/err.
expect() {
    local want=$1 got=0
    shift
    "$util" "$@" >"$work/out" 2>"$work/err" || got=$?
    [ "$got" = "$want" ] || fail "papyron-util $* exited $got, not $want: $(cat "$work/err")"
    return 0
}
has() { grep -qF -- "$2" "$work/$1" || fail "no '$2' in $1: $(cat "$work/$1")"; }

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
expect 0 mark --private 2,4-5 -d "$work/empty"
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
has err "with: papyron-util init -d '$work/with space'"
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
(cd "$work/empty" && rm PCPLUS.MSG && expect 0 init --json)
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d["message_count"] == 0 and d["header_file"].endswith("pcplus.hdr")' "$work/out" ||
    fail "init --json: $(cat "$work/out")"
echo "papyron-util's command line: all passed"
