#!/usr/bin/env bash
# End to end in real X terminal emulators (xterm under TERM=xterm and xterm-256color,
# rxvt-unicode, st) on a virtual X server, driven by X key events as a keyboard makes them:
# the keypad with NumLock off, Ctrl-Home and Ctrl-End, the Alt alternatives, keypad Enter and
# the function keys, pressed at the main screen and in the editor. The results are read from
# the files: the message the keys wrote, and the records they must not have touched.
# Arguments: path to papyron, build directory (make_base is there).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/message_files.sh"
papyron=$(realpath "${1:?path to papyron}")
build=$(realpath "${2:?build directory}")

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "SKIP: Xvfb is not installed, the real-emulator test cannot run"
    exit 0
fi
for tool in xdotool xterm urxvt stterm; do
    command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed (devtools/install_deps.sh test)"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
emulator_pid=
cleanup() {
    [[ -n $emulator_pid ]] && kill "$emulator_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The X server picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
if [[ ! -s $work/display ]]; then
    echo "SKIP: Xvfb did not start: $(head -3 "$work/xvfb.log")"
    exit 0
fi
export DISPLAY=":$(head -1 "$work/display")"

failures=0
emulator=none
fail() { echo "FAIL [$emulator]: $*"; failures=$((failures + 1)); }

# The program is at rest when it sleeps (waiting for keys) and has read nothing new for a
# while; at most 30 seconds, for a busy machine.
wait_idle() {
    local pid=$1 quiet=0 last= now
    for _ in $(seq 300); do
        [[ -d /proc/$pid ]] || return 0
        now=$(sed -n 's/^rchar: //p' "/proc/$pid/io" 2>/dev/null)
        if [[ $(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null) == S && $now == "$last" ]]; then
            quiet=$((quiet + 1))
            ((quiet >= 3)) && return 0
        else
            quiet=0
        fi
        last=$now
        sleep 0.1
    done
    fail "the program did not come to rest"
    return 1
}

keys() { xdotool key --delay 40 "$@"; wait_idle "$pid"; }
typed() { xdotool type --delay 30 "$1"; wait_idle "$pid"; }

# After papyron: xterm's Meta is as it was before (an 8-bit character, not ESC before the key).
check_meta_back() {
    sleep 0.5  # the shell puts the terminal in raw mode
    local before after
    before=$(stat -c %s "$base/after" 2>/dev/null || echo 0)
    xdotool key alt+1
    for _ in $(seq 50); do (($(stat -c %s "$base/after" 2>/dev/null || echo 0) > before)) && break; sleep 0.1; done
    after=$(tail -c +$((before + 1)) "$base/after" | od -An -tx1 | tr -d ' \n')
    [[ -n $after && $after != 1b31 ]] || fail "after the end Alt-1 sends '$after', not what it sent before"
}

# run_emulator NAME FEATURES COMMAND...: papyron in the emulator, the keys pressed, the
# results checked. FEATURES lists what the emulator passes on (ctrl-home, alt-home) and
# meta-back where Meta must be as it was once papyron has ended.
run_emulator() {
    emulator=$1
    local features=$2
    shift 2
    base="$work/$emulator"
    mkdir -p "$base/home"
    "$build/make_base" "$base" 6 3 >/dev/null
    local records_before
    records_before=$(md5sum <"$base/pcplus.hdr")
    "$@" -e env HOME="$base/home" PCPLUS="$base" ASAN_OPTIONS=detect_leaks=0 \
        bash -c 'echo $$ >"$0/shell"; "$1" 2>"$0/stderr"; : >"$0/done"
                 stty raw -echo; exec cat >"$0/after"' "$base" "$papyron" \
        >"$base/emulator.log" 2>&1 &
    emulator_pid=$!
    # papyron runs in a shell that reads the keys after it has ended (see check_modes_back).
    pid=
    for _ in $(seq 100); do
        [[ -s $base/shell ]] && pid=$(pgrep -P "$(cat "$base/shell")" | head -1)
        [[ -n $pid ]] && break
        sleep 0.1
    done
    [[ -n $pid ]] || { fail "did not start: $(head -3 "$base/emulator.log")"; return; }
    local window=
    for _ in $(seq 100); do
        window=$(xdotool search --pid "$emulator_pid" 2>/dev/null | tail -1)
        [[ -n $window ]] && break
        sleep 0.1
    done
    [[ -n $window ]] || { fail "no window"; return; }
    xdotool windowfocus --sync "$window"
    wait_idle "$pid"

    # The main screen: keypad keys move the bar and the highlight; none of them may start a
    # Reply, open View or mark a message private, as their letters would.
    keys KP_Down KP_Down KP_Right KP_Up KP_Left KP_End KP_Home
    keys a
    typed "jane roe"
    keys KP_Enter
    typed "keys"
    keys Return n
    # The editor, in insert mode.
    keys Insert
    typed "one two"
    keys KP_Enter
    typed "three"
    [[ $features == *ctrl-home* ]] && { keys ctrl+Home; typed "A"; }
    keys ctrl+End
    typed "Z"
    keys KP_Up KP_End
    typed "Y"
    keys alt+b
    typed "-"
    keys KP_Down KP_Home
    typed "B"
    keys KP_Right KP_Delete KP_Left KP_Insert
    typed "X"
    keys KP_Insert
    if [[ $features == *alt-home* ]]; then
        keys alt+Home
        typed "C"
        keys alt+End
        typed "W"
    fi
    keys KP_End KP_Enter
    typed "gone"
    keys alt+4            # F4: delete the line
    keys Escape s
    keys q

    for _ in $(seq 100); do [[ -e $base/done ]] && break; sleep 0.1; done
    [[ -e $base/done ]] || fail "papyron did not quit: the keys went astray"
    local line1="one -twoY" line2="BXreeZ"
    [[ $features == *ctrl-home* ]] && line1="Aone -twoY"
    [[ $features == *alt-home* ]] && line1="C$line1" line2="${line2}W"
    local body expected
    body=$(last_body "$base" | tr '\r' '\n')
    expected=$(printf '%s\n%s' "$line1" "$line2")
    [[ $body == "$expected" ]] || fail "the text is '$body', expected '$expected'"
    [[ $(head -c $((6 * 128)) "$base/pcplus.hdr" | md5sum) == "$records_before" ]] ||
        fail "the keys changed the records that were there"
    [[ ! -s $base/stderr ]] || fail "papyron said: $(cat "$base/stderr")"
    [[ $features == *meta-back* ]] && check_meta_back
    kill "$emulator_pid" 2>/dev/null
    wait "$emulator_pid" 2>/dev/null
    emulator_pid=
}

run_emulator xterm ctrl-home,alt-home,meta-back xterm -geometry 80x25 -tn xterm
run_emulator xterm-256color ctrl-home,alt-home xterm -geometry 80x25 -tn xterm-256color
run_emulator rxvt-unicode ctrl-home,alt-home urxvt -geometry 80x25
# st sends plain Home for Ctrl-Home and for Alt-Home, and plain keys for every Alt-named key.
run_emulator st "" stterm -g 80x25

if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "real emulators: all checks passed"
