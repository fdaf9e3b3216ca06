#!/usr/bin/env bash
# End to end: the real terminal platform (devtools/key_echo) in a tmux pane under several TERM
# values. Every key the program acts on must arrive as its KeyCode, F12 must toggle the
# emulated Scroll Lock, glyphs and colours must show, bytes from the cells must never act on
# the terminal, and every way out must put the terminal back.
# Arguments: path to papyron, build directory (key_echo is there).
set -uo pipefail

build_dir=${2:?build directory}
key_echo="$build_dir/key_echo"
if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed, the end-to-end terminal test cannot run"
    exit 0
fi
[[ -x "$key_echo" ]] || { echo "FAIL: $key_echo is missing"; exit 1; }

socket="papyron-keys-$$-$RANDOM"
# The server outlives its sessions, so a new session never meets a server that is shutting down.
tmux_conf=$(mktemp)
echo 'set -g exit-empty off' >"$tmux_conf"
tm() { tmux -L "$socket" -f "$tmux_conf" "$@"; }
trap 'tm kill-server >/dev/null 2>&1 || true; rm -f "$tmux_conf"' EXIT

term=none
failures=0
count=0
fail() { echo "FAIL [$term]: $*"; failures=$((failures + 1)); }

screen_text() { tm capture-pane -p -t t; }
pane_format() { tm display-message -p -t t "$1"; }

# Polls the pane for a fixed string, for at most ten seconds (the machine may be busy).
wait_for() {
    local i
    for i in $(seq 200); do
        screen_text | grep -qF -- "$1" && return 0
        sleep 0.05
    done
    return 1
}
wait_gone() {
    local i
    for i in $(seq 200); do
        screen_text | grep -qF -- "$1" || return 0
        sleep 0.05
    done
    return 1
}

# start TERM [columns rows [environment...]]
start() {
    term=$1
    local columns=${2:-80} rows=${3:-25}
    shift $(($# < 3 ? $# : 3))
    tm kill-session -t t >/dev/null 2>&1
    tm new-session -d -s t -x "$columns" -y "$rows" \
        "printf 'BEFORE\n'; env -u NO_COLOR TERM=$term LANG=C.UTF-8 ASAN_OPTIONS=detect_leaks=0 COLORTERM= XTERM_VERSION= $* '$key_echo'; echo EXIT=\$?; sleep 600"
    count=0
    wait_for "KEY 0 #0" || fail "key_echo did not start: $(screen_text | head -3)"
    title_before=$(pane_format '#{pane_title}')
}

# The key count shown on the screen, to stay in step after a failure.
shown_count() { screen_text | sed -n 's/.*KEY [0-9]* #\([0-9]*\).*/\1/p' | head -1; }

# expect_key EXPECTED tmux-key-name... (or -l text)
expect_key() {
    local expected=$1
    shift
    count=$((count + 1))
    tm send-keys -t t "$@"
    if ! wait_for "KEY $expected #$count"; then
        fail "send-keys $* gave '$(screen_text | grep -m1 '^ *KEY [0-9]')', expected KEY $expected #$count"
        count=$(shown_count)
    fi
}

check_keys() {
    local table=(
        F1:315 F2:316 F3:317 F4:318 F10:324 Home:327 Up:328 PPage:329 Left:331 Right:333
        End:335 Down:336 NPage:337 IC:338 DC:339 C-Left:371 C-Right:372 C-End:373
        C-NPage:374 C-Home:375 C-PPage:388 BTab:271 Tab:9 Enter:13 BSpace:8 Escape:27
        a:97 Z:90 5:53
        # The alternatives for keys that terminals keep for themselves.
        M-1:315 M-0:324 M-PPage:388 M-NPage:374 M-Home:375 M-End:373 M-Left:371
        M-Right:372 M-b:371 M-f:372
    )
    local entry
    for entry in "${table[@]}"; do expect_key "${entry##*:}" "${entry%%:*}"; done
    expect_key 130 -l "é"
    # A typed character whose byte is a control position (or that has none) is dropped.
    tm send-keys -t t -l "←€"
    expect_key 120 x
    # What only a terminal sends is no key: a mouse click in column 81 (its column byte is
    # "q"), an OSC colour reply, a DCS reply.
    tm send-keys -t t -H 1b 5b 4d 20 71 21
    tm send-keys -t t -H 1b 5d 31 31 3b 72 67 62 3a 30 2f 30 2f 30 1b 5c
    tm send-keys -t t -H 1b 50 31 24 72 30 6d 1b 5c
    expect_key 121 y
    # Esc and Ctrl-End in one burst (a multiplexer's key timeout): Esc, then Ctrl-End.
    tm send-keys -t t -H 1b 1b 5b 31 3b 35 46
    count=$((count + 2))
    wait_for "KEY 373 #$count" || { fail "Esc with Ctrl-End gave '$(screen_text | grep -m1 '^ *KEY [0-9]')'"; count=$(shown_count); }
}

scroll_lock_label_shown() { screen_text | sed -n 25p | grep -q 'SCRL$'; }

check_scroll_lock() {
    scroll_lock_label_shown && fail "SCRL shown before F12"
    tm send-keys -t t F12
    local i
    for i in $(seq 200); do scroll_lock_label_shown && break; sleep 0.05; done
    scroll_lock_label_shown || fail "F12 did not show SCRL"
    expect_key 97 a  # F12 itself is no key: the count moved by one
    wait_for "SCROLL 16" || fail "Scroll Lock not on after F12"
    tm send-keys -t t F12
    for i in $(seq 200); do scroll_lock_label_shown || break; sleep 0.05; done
    scroll_lock_label_shown && fail "second F12 did not hide SCRL"
    expect_key 97 a
    wait_for "SCROLL 0" || fail "Scroll Lock not off after the second F12"
}

check_glyphs_and_colours() {
    local text
    text=$(screen_text)
    local glyphs
    for glyphs in "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼" "xyz{|}~⌂" "ÇüéâäàåçêëèïîìÄÅ" \
        "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐" "╔╩╦╠═╬" "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■"; do
        grep -qF -- "$glyphs" <<<"$text" || fail "glyphs missing: $glyphs"
    done
    local coloured brown
    coloured=$(tm capture-pane -p -e -t t | sed -n 12p)
    case $term in
        screen | xterm) brown='\[33m' ;; # eight colours: brown is ANSI yellow's dark half
        *) brown='38;5;130m' ;;          # the VGA's #AA5500
    esac
    # The foreground may be followed by the background's sequence before the text.
    grep -qE -- "${brown}("$'\e'"\[[0-9;]*m)*BROWN" <<<"$coloured" || fail "brown not shown as $brown: $(cat -v <<<"$coloured")"
    grep -qF "MODE 3" <<<"$text" || fail "a colour terminal must report mode 3"
}

check_nothing_leaks() {
    local text
    text=$(screen_text)
    grep -qF "HOSTILE ←]2;PWNED•|←[2J|¢31m|←P|É|♪◙" <<<"$text" ||
        fail "hostile text not shown as glyphs: $(grep HOSTILE <<<"$text")"
    grep -qF "KEY ECHO" <<<"$text" || fail "the screen was cleared by cell bytes"
    [[ $(pane_format '#{pane_title}') == "$title_before" ]] || fail "the pane title changed"
}

# After the program has left: its screen gone, the shell's back, cursor and modes as found.
check_restored() {
    local status=$1
    wait_for "EXIT=$status" || fail "expected exit status $status: $(screen_text | grep EXIT)"
    screen_text | grep -qF BEFORE || fail "the screen from before was not restored"
    screen_text | grep -qF "KEY ECHO" && fail "the program's screen stayed"
    [[ $(pane_format '#{alternate_on}') == 0 ]] || fail "still on the alternate screen"
    [[ $(pane_format '#{cursor_flag}') == 1 ]] || fail "the cursor stayed hidden"
    [[ $(pane_format '#{keypad_cursor_flag}') == 0 ]] || fail "cursor keys left in application mode"
}

quit() {
    tm send-keys -t t q q
    check_restored 0
}

for each_term in xterm-256color tmux-256color screen; do
    start "$each_term"
    check_keys
    check_scroll_lock
    check_glyphs_and_colours
    check_nothing_leaks
    quit
done

# TERM=xterm describes eight colours: the 256-colour description is used when the terminal is
# known to have them.
for more in XTERM_VERSION=379 COLORTERM=truecolor COLORTERM=24bit; do
    start xterm 80 25 "$more"
    term="xterm with $more"
    tm capture-pane -p -e -t t | sed -n 12p | grep -qF '38;5;130m' || fail "no 256 colours"
    quit
done
start xterm
check_glyphs_and_colours
quit

# A larger window shows the screen centred; a smaller one a notice until it is large enough.
start xterm-256color 100 31
screen_text | sed -n 4p | grep -q '^          KEY ECHO' || fail "not centred in 100 x 31: $(screen_text | sed -n 4p)"
tm resize-window -t t -x 70 -y 20
wait_for "please enlarge it" || fail "no notice in a 70 x 20 window"
tm send-keys -t t z  # waits while the screen cannot be shown
tm resize-window -t t -x 80 -y 25
wait_for "KEY ECHO" || fail "no repaint after the window grew"
screen_text | head -1 | grep -q '^KEY ECHO' || fail "80 x 25 is not one to one"
count=$((count + 1))
wait_for "KEY 122 #$count" || { fail "the key typed in the small window was lost"; count=$(shown_count); }
expect_key 121 y
quit

# Without colours (NO_COLOR) the display is monochrome: mode 7 and no colour sequences.
start xterm-256color 80 25 NO_COLOR=1
wait_for "MODE 7" || fail "NO_COLOR must give mode 7"
tm capture-pane -p -e -t t | grep -q '38;5;' && fail "colours shown despite NO_COLOR"
quit

# Signals put the terminal back too.
for signal in TERM HUP INT; do
    start xterm-256color
    pid=$(pgrep -P "$(pane_format '#{pane_pid}')" -f key_echo | head -1)
    [[ -n $pid ]] || { fail "no key_echo process"; continue; }
    kill -s "$signal" "$pid"
    check_restored $((128 + $(kill -l "$signal")))
done

if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "terminal keys: all checks passed"
