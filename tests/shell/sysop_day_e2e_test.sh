#!/usr/bin/env bash
# A sysop's day with the real program in tmux, on a generated base: page through the list,
# View, Reply with a typed paragraph, Add with the form, mark Delete and Private, Find and
# Find again with F10, Compress, the help pages, Quit. Checked at every step: the screen text
# at exact cells, the menu highlight and the list bar by their look, the beeps (BEL bytes in
# the program's raw output), and at the end the message files byte for byte.
# The day runs under several TERM values, in monochrome (NO_COLOR), in a 100 x 30 pane (the
# screen centred in it) and with the pane resized in the middle of the editor.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux_lib.sh"
source "$here/../support/message_files.sh"
e2e_setup "$@"
command -v perl >/dev/null || { echo "SKIP: perl is not installed"; exit 0; }
export LC_ALL=C.UTF-8 ASAN_OPTIONS=detect_leaks=0

count=45
mkdir "$work/template"
"$build/make_base" "$work/template" "$count" 7

menu_text="    Help   View   Reply   Add   Delete   Private   Find   Compress   Quit       "
item_column=(4 11 18 26 32 41 51 58 69)
item_width=(6 6 7 5 8 9 6 10 6)
reply_line1="The modem settings are fine now, thanks for the report. I changed"
reply_line2="the line to 2400 baud and it works."
added_text="Added through the form."

# record FILE N: message N's header fields (header_record).
record() { header_record "$@"; }
# first_line DIR N: message N's first text line as the viewer shows it (up to CR, 68 at most).
first_line() {
    local offset length
    IFS=$'\t' read -r _ offset length _ < <(record "$1/pcplus.hdr" "$2")
    dd if="$1/pcplus.msg" bs=1 skip="$offset" count="$length" 2>/dev/null |
        perl -0777 -ne '/^([^\r]{0,68})/; print $1'
}

# status_is TEXT: the status row shows TEXT, centred.
status_is() { wait_at 24 $(((80 - ${#1}) / 2 + 1)) "$1"; }

# The look of the cells and what the colour scheme makes of them.
bar_row_is() { # bar_row_is ROW: the list bar (columns 3 to 78) is on that row
    local i
    for ((i = 0; i < 100; i++)); do
        [ "$(span_style "$1" 3 78)" = "$bar_style" ] && return 0
        sleep 0.05
    done
    screen_styled | sed -n "$(($1 + ORIGIN_ROW))p" | cat -v >&2
    fail "the list bar is not on row $1"
}
no_bar_on() { # no_bar_on ROW...: those list rows are drawn in the list's own look
    local r
    for r in "$@"; do
        [ "$(span_style "$r" 3 78)" = "$text_style" ] || fail "row $r is not in the list's look"
    done
}
menu_is() { # menu_is ITEM: that item is highlighted on row 1, the others are not
    local i c w s i_for
    for ((i = 0; i < 9; i++)); do
        c=${item_column[i]} w=${item_width[i]}
        [ "$i" = "$1" ] && s=$selected_style || s=$menu_style
        for i_for in "$c $c" "$((c + 2)) $((c + w - 1))"; do
            # shellcheck disable=SC2086
            [ "$(span_style 1 $i_for)" = "$s" ] || fail "menu item $i: columns $i_for look wrong"
        done
    done
}

# The looks of the first screen: the bar on message 1, Help highlighted.
learn_looks() {
    bar_style=$(span_style 4 3 78)
    text_style=$(span_style 5 3 78)
    menu_style=$(span_style 1 1 3)
    selected_style=$(span_style 1 4 4)
    local hot
    hot=$(span_style 1 5 5)
    for s in "$bar_style" "$text_style" "$menu_style" "$selected_style" "$hot"; do
        [ "$s" != mixed ] || fail "a part of the first screen is not in one look"
    done
    [ "$bar_style" != "$text_style" ] || fail "the list bar looks like the other rows"
    [ "$selected_style" != "$menu_style" ] || fail "the menu highlight looks like the menu bar"
    if [ "$mono" = 1 ]; then
        # Monochrome: the bar and the highlighted item's hot letter are both 0x70, reverse video.
        [[ "$bar_style" == *"a="*7* ]] || fail "monochrome bar without reverse video: $bar_style"
        [ "$hot" = "$bar_style" ] || fail "monochrome: hot letter $hot, bar $bar_style"
        [[ "$text_style" != *"a="*7* ]] || fail "monochrome list rows in reverse video"
    else
        # Colour: 0x1B/0x31 swap blue; 0x30 and 0x70 share black; 0x30 and 0x31 share cyan.
        [ "$(style_bg "$menu_style")" = "$(style_fg "$selected_style")" ] ||
            fail "menu bar $menu_style and highlight $selected_style do not share blue"
        [ "$(style_fg "$hot")" = "$(style_fg "$bar_style")" ] ||
            fail "hot letter $hot and bar $bar_style do not share black"
        [ "$(style_bg "$hot")" = "$(style_bg "$selected_style")" ] ||
            fail "hot letter $hot and highlight $selected_style do not share their background"
        [ "$hot" != "$selected_style" ] || fail "the highlighted hot letter does not stand out"
        [ "$(style_bg "$bar_style")" != "$(style_bg "$text_style")" ] || fail "bar background"
    fi
}

beeps_are() { # beeps_are N: the program has beeped N times so far (waits for late bytes)
    local i
    for ((i = 0; i < 40; i++)); do
        [ "$(bells "$out")" = "$1" ] && return 0
        sleep 0.05
    done
    fail "$(bells "$out") beeps, expected $1"
}

# list_row N: the row text of message N in the list (columns 3 to 78) from a header file.
list_row() {
    local num to from re date time flags p=" " d=" "
    IFS=$'\t' read -r num _ _ flags to from re date time < <(record "$1" "$2")
    ((flags & 1)) && p=P
    ((flags & 2)) && d=D
    printf '%5u %-15.15s %-15.15s %-16.16s %-8s %-8s %s %s' "$num" "$to" "$from" "$re" \
        "$date" "$time" "$p" "$d"
}

# find_after FILE CURRENT PREFIX COUNT: the next message after CURRENT whose To begins with
# PREFIX (any case), continuing from message 1, the current one last.
find_after() {
    local n i to
    for ((i = 1; i <= $4; i++)); do
        n=$((($2 + i - 1) % $4 + 1))
        IFS=$'\t' read -r _ _ _ _ to _ < <(record "$1" "$n")
        [[ "${to^^}" == "${3^^}"* ]] && { echo "$n"; return; }
    done
    echo 0
}

# The day, in the pane of the current run. $base is the directory of the message files.
page_through() {
    status_is "Select a message and a menu operation"
    [ "$(text_at 1 1 80)" = "$menu_text" ] || fail "menu row: '$(text_at 1 1 80)'"
    wait_at 2 37 "MESSAGES"
    wait_at 3 3 "Msg #        To             From             Re          Date     Time   P D"
    [ "$(text_at 25 19 7)" = PAPYRON ] || fail "title row: $(text_at 25 1 80)"
    wait_at 4 3 "$(list_row "$base/pcplus.hdr" 1)"
    learn_looks
    menu_is 0
    bar_row_is 4
    send Up # message 1: nothing before it
    beeps_are 1
    send NPage
    wait_at 4 3 "   20 "
    wait_at 22 3 "   38 "
    bar_row_is 4
    no_bar_on 5 22
    send Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down
    bar_row_is 22
    no_bar_on 4 21
    send Down # scrolls by one row
    wait_at 22 3 "$(list_row "$base/pcplus.hdr" 39)"
    wait_at 4 3 "   21 "
    bar_row_is 22
    no_bar_on 21
    send End
    wait_at 22 3 "$(list_row "$base/pcplus.hdr" 45)"
    wait_at 4 3 "   27 "
    bar_row_is 22
    send Down # the last message: nothing after it
    beeps_are 2
    send Home
    wait_at 4 3 "    1 "
    bar_row_is 4
    no_bar_on 22
    send Down
    bar_row_is 5
}

view_current() { # View of message 2
    local num to from re date time flags p="       " d="       "
    IFS=$'\t' read -r num _ _ flags to from re date time < <(record "$base/pcplus.hdr" 2)
    ((flags & 1)) && p=Private
    ((flags & 2)) && d=Deleted
    send v
    status_is "Press ESC to exit"
    menu_is 1
    wait_at 3 6 "$(printf 'Msg: %-6u To: %-35s %s %s' "$num" "$to" "$date" "$time")"
    wait_at 4 16 "From: $from"
    wait_at 5 18 "$(printf 'Re: %-36s %s %s' "$re" "$p" "$d")"
    wait_at 7 6 "$(printf '%-68s' "$(first_line "$base" 2)")"
    wait_at 2 4 "╔═══"
    wait_at 6 4 "╟───"
    send Escape
    status_is "Select a message and a menu operation"
    wait_at 3 3 "Msg #"
    wait_at 5 3 "$(list_row "$base/pcplus.hdr" 2)"
    bar_row_is 5
}

# program_screen: the program's 25 rows of 80 columns, wherever they stand in the pane.
program_screen() {
    local screen r line
    screen=$(screen_text)
    for ((r = 1; r <= 25; r++)); do
        line=$(sed -n "$((r + ORIGIN_ROW))p" <<<"$screen")
        line=$(printf '%-*s' $((80 + ORIGIN_COL)) "$line")
        printf '%s\n' "${line:ORIGIN_COL:80}"
    done
}

# editor_row ROW TEXT: the editor's text area (columns 6 to 73) shows TEXT on that row.
editor_row() { wait_at "$1" 6 "$(printf '%-68s' "$2")"; }

reply_to_current() { # Reply to message 2 with a paragraph that wraps
    local num from re flags
    IFS=$'\t' read -r num _ _ flags _ from re _ < <(record "$base/pcplus.hdr" 2)
    reply_re=$(printf '(%u)-%.32s' "$num" "$re")
    reply_re=${reply_re:0:36} reply_to=$from reply_flags=$((flags & 1))
    send r
    status_is "Press F1 for help"
    menu_is 2
    wait_at 3 6 "Msg: $((count + 1))     To: $reply_to"
    wait_at 4 16 "From: SYSOP"
    wait_at 5 18 "$(printf 'Re: %-37s' "$reply_re")"
    [ "$(text_at 5 59 7)" = "$( ((reply_flags)) && echo Private || echo "       ")" ] ||
        fail "private mark of the reply form: '$(text_at 5 59 7)'"
    send_text "${reply_line1:0:30}"
    editor_row 7 "${reply_line1:0:30}"
    if [ "$resize" = 1 ]; then
        # The terminal grows and shrinks back while the text is being typed.
        tmux -L "$TMUX_SOCKET" resize-window -t e2e -x 90 -y 28
        screen_origin 5 1
        editor_row 7 "${reply_line1:0:30}"
        local before
        before=$(program_screen | sed 7d)
        send_text "${reply_line1:30:20}"
        editor_row 7 "${reply_line1:0:50}"
        wait_at 1 1 "$menu_text"
        [ -z "$(row 1 | tr -d ' ')" ] || fail "row 1 of the larger pane is not blank"
        tmux -L "$TMUX_SOCKET" resize-window -t e2e -x 80 -y 25
        screen_origin 0 0
        editor_row 7 "${reply_line1:0:50}"
        # Every row but the one typed on is as it was in the larger pane, moved back.
        [ "$(program_screen | sed 7d)" = "$before" ] || fail "the screen changed through the resize"
        send_text "${reply_line1:50} $reply_line2"
    else
        send_text "${reply_line1:30} $reply_line2"
    fi
    editor_row 8 "$reply_line2"
    editor_row 7 "$reply_line1"
    editor_row 9 ""
    [ "$(text_at 1 1 80)" = "$menu_text" ] || fail "menu row during the reply"
    wait_at 3 6 "Msg: $((count + 1))     To: $reply_to"
    wait_at 5 18 "Re: $reply_re"
    send Escape
    status_is "Press C, S, or A"
    wait_at 20 27 "╔═════MESSAGE ACTION══════╗"
    wait_at 21 28 "  Continue  Save  Abort  "
    # The chosen item, Continue, stands out from Save.
    [ "$(span_style 21 31 38)" != "$(span_style 21 41 44)" ] || fail "no chosen item in the menu"
    send s
    wait_at 22 3 "   $((count + 1)) $(printf '%-15.15s SYSOP           %-16.16s' "$reply_to" "$reply_re")"
    bar_row_is 22
    menu_is 2
    status_is "Select a message and a menu operation"
}

add_with_form() {
    send a
    status_is "Enter message information or press ESC to exit"
    menu_is 3
    wait_at 3 6 "Msg: $((count + 2))     To: "
    wait_at 5 59 "Private?"
    send_text "jane roe"
    wait_at 3 22 "JANE ROE"
    send Enter
    send_text "e2e day"
    wait_at 5 22 "E2E DAY"
    send Enter
    send y
    status_is "Press F1 for help"
    wait_at 5 59 "Private?  Y"
    send_text "$added_text"
    editor_row 7 "$added_text"
    send Escape
    status_is "Press C, S, or A"
    send s
    wait_at 22 3 "   $((count + 2)) JANE ROE        SYSOP           E2E DAY          "
    wait_at 22 76 "P  "
    bar_row_is 22
    wait_at 21 3 "   $((count + 1)) "
    no_bar_on 21
}

mark_two() { # Delete on message 1, Private on message 2
    send Home
    bar_row_is 4
    send d
    wait_at 4 78 "$( (($(record "$work/template/pcplus.hdr" 1 | cut -f4) & 2)) && echo " " || echo D)"
    menu_is 4
    bar_row_is 4
    send Down
    bar_row_is 5
    send p
    wait_at 5 76 "$( (($(record "$work/template/pcplus.hdr" 2 | cut -f4) & 1)) && echo " " || echo P)"
    menu_is 5
    bar_row_is 5
}

find_twice() { # Find To SYS* after message 2, then again with F10
    local first second
    first=$(find_after "$base/pcplus.hdr" 2 SYS "$((count + 2))")
    second=$(find_after "$base/pcplus.hdr" "$first" SYS "$((count + 2))")
    [ "$first" != 0 ] && [ "$second" != "$first" ] || fail "the base has too few SYS messages"
    send f
    status_is "Enter search criteria or press ESC to exit"
    menu_is 6
    wait_at 2 34 "FIND MESSAGE"
    wait_at 3 6 "Msg:        To: "
    send Enter
    send_text "sys"
    wait_at 3 22 "SYS "
    send Enter Enter Enter
    wait_at 4 3 "$(printf '%5u ' "$first")"
    bar_row_is 4
    status_is "Select a message and a menu operation"
    wait_at 2 37 "MESSAGES"
    send f
    status_is "Enter search criteria or press ESC to exit"
    wait_at 3 22 "SYS "
    send F10
    wait_at 4 3 "$(printf '%5u ' "$second")"
    bar_row_is 4
    menu_is 6
    status_is "Select a message and a menu operation"
}

compress_yes() {
    send c
    status_is "Press Y or N"
    menu_is 7
    wait_at 5 34 " WARNING! "
    wait_at 6 21 "  Are you sure you want to remove   "
    send y
    status_is "Select a message and a menu operation"
    wait_at 4 3 "    1 "
    bar_row_is 4
    no_bar_on 5
}

help_pages() {
    send h
    wait_at 19 53 "Press PGDN or ESC"
    menu_is 0
    send NPage
    wait_at 19 46 "Press PGDN, PGUP, or ESC"
    wait_at 6 11 "PAPYRON is a mail management system for messages created in"
    send NPage
    wait_at 5 11 "                     BASIC OPERATION"
    send NPage
    wait_at 5 11 "                    MENU SELECTIONS"
    wait_at 16 11 "QUIT     - Exits PAPYRON."
    send NPage
    wait_at 19 46 "Press PGDN, PGUP, or ESC"
    send NPage
    wait_at 5 11 "                 READING AND ANSWERING"
    wait_at 19 53 "Press PGUP or ESC"
    send NPage # the last page: nothing after it
    beeps_are 3
    wait_at 19 53 "Press PGUP or ESC"
    send Escape
    status_is "Select a message and a menu operation"
    wait_at 5 3 "    2 "
    bar_row_is 4
}

quit_program() {
    send q
    local status
    status=$(wait_exit 15)
    [ "$status" = 0 ] || fail "exit status $status"
    local left
    left=$(screen_text | grep -v "^Pane is dead" | tr -d ' \n')
    [ -z "$left" ] || fail "the screen was not cleared at the end: $left"
    beeps_are 3
}

# The expected pair after the day: the marks, the reply and the added message appended (their
# date and time as the program stored them, checked for their form), then Compress: the
# messages marked deleted gone, the others numbered 1..n with their bodies back to back.
expected_files() {
    local dir=$1 kept=$2 stamp1 stamp2
    stamp1=$(record "$base/pcplus.hdr" $((kept - 1)) | cut -f8,9)
    stamp2=$(record "$base/pcplus.hdr" "$kept" | cut -f8,9)
    for s in "$stamp1" "$stamp2"; do
        [[ "$s" =~ ^[01][0-9]/[0-3][0-9]/[0-9]{2}$'\t'[0-2][0-9]:[0-5][0-9]:[0-5][0-9]$ ]] ||
            fail "date and time of a new message: $s"
    done
    perl -e '
        my ($dir, $out, $s1, $s2, $to1, $re1, $f1, $body1, $body2) = @ARGV;
        local $/;
        open my $h, "<:raw", "$dir/pcplus.hdr" or die; my $hdr = <$h>;
        open my $m, "<:raw", "$dir/pcplus.msg" or die; my $msg = <$m>;
        my @recs = map { substr $hdr, $_ * 128, 128 } 0 .. length($hdr) / 128 - 1;
        substr($recs[0], 8, 1) = chr(ord(substr $recs[0], 8, 1) ^ 2);  # Delete on 1
        substr($recs[1], 8, 1) = chr(ord(substr $recs[1], 8, 1) ^ 1);  # Private on 2
        my @bodies = map { my ($o, $l) = unpack "x2 V v", $_; substr $msg, $o, $l } @recs;
        my $new = sub {
            my ($to, $re, $flags, $stamp, $body) = @_;
            my ($date, $time) = split /\t/, $stamp;
            my $n = @recs + 1;
            push @recs, pack "v V v C a31 a31 a37 a9 a9 x2", $n, 0, length $body, $flags, $to,
                "SYSOP", $re, $date, $time;
            push @bodies, $body;
        };
        $new->($to1, $re1, $f1, $s1, $body1);
        $new->("JANE ROE", "E2E DAY", 1, $s2, $body2);
        my ($hout, $mout, $n) = ("", "", 0);
        for my $i (0 .. $#recs) {
            next if ord(substr $recs[$i], 8, 1) & 2;
            my $r = $recs[$i];
            substr($r, 0, 6) = pack "v V", ++$n, length $mout;
            $hout .= $r; $mout .= $bodies[$i];
        }
        open my $o, ">:raw", "$out/pcplus.hdr" or die; print $o $hout; close $o;
        open $o, ">:raw", "$out/pcplus.msg" or die; print $o $mout; close $o;
    ' "$work/template" "$dir" "$stamp1" "$stamp2" "$reply_to" "$reply_re" "$reply_flags" \
        "$reply_line1"$'\r'"$reply_line2" "$added_text"
}

check_files() {
    local expected=$work/expected kept
    mkdir -p "$expected"
    kept=$(($(stat -c %s "$base/pcplus.hdr") / 128))
    expected_files "$expected" "$kept"
    for f in pcplus.hdr pcplus.msg; do
        cmp "$base/$f" "$expected/$f" >&2 || {
            cmp -l "$base/$f" "$expected/$f" | head >&2
            fail "$f differs from the expected file"
        }
    done
    [ ! -e "$base/PCHDR.TMP" ] && [ ! -e "$base/PCMSG.TMP" ] || fail "a temporary file was left"
}

# nothing_outside ROWS: the pane is blank around the centred screen.
nothing_outside() {
    local r line
    for ((r = 1; r <= $1; r++)); do
        line=$(row "$r")
        if ((r <= ORIGIN_ROW || r > ORIGIN_ROW + 25)); then
            [ -z "${line// /}" ] || fail "row $r, outside the screen, is not blank: $line"
        else
            line="${line:0:ORIGIN_COL}${line:ORIGIN_COL+80}"
            [ -z "${line// /}" ] || fail "row $r beside the screen is not blank: $line"
        fi
    done
}

# run_day NAME COLUMNS ROWS MONO RESIZE [TERM]
run_day() {
    local name=$1 cols=$2 rows=$3 started
    mono=$4 resize=$5
    local term=${6:-xterm-256color}
    if ! infocmp "$term" >/dev/null 2>&1; then
        echo "SKIP: $name: no terminfo entry for $term"
        return
    fi
    started=$EPOCHREALTIME
    base=$work/$name
    mkdir "$base"
    cp "$work/template/pcplus.hdr" "$work/template/pcplus.msg" "$base/"
    out=$work/$name.out
    tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null || true
    local colour=(-u NO_COLOR)
    [ "$mono" = 1 ] && colour=(NO_COLOR=1)
    start_pane "$cols" "$rows" env -C "$base" "${colour[@]}" TERM="$term" PCPLUS="$base" "$papyron"
    record_output "$out"
    screen_origin $(((cols - 80) / 2)) $(((rows - 25) / 2))
    wait_for "Select a message and a menu operation" 10
    page_through
    view_current
    reply_to_current
    add_with_form
    mark_two
    find_twice
    compress_yes
    help_pages
    ((cols > 80 || rows > 25)) && nothing_outside "$rows"
    quit_program
    check_files
    printf 'ok: %s (%s s)\n' "$name" "$(perl -e 'printf "%.1f", $ARGV[0] - $ARGV[1]' "$EPOCHREALTIME" "$started")"
    runs=$((runs + 1))
}

runs=0
for term in xterm-256color tmux-256color screen linux; do
    # The editor resize runs once, in the first terminal.
    run_day "term-$term" 80 25 0 "$([ "$term" = xterm-256color ] && echo 1 || echo 0)" "$term"
done
run_day monochrome 80 25 1 0
run_day centred 100 30 0 0
echo "$runs passed, 0 failed"
