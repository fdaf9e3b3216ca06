# Helpers for end-to-end tests that drive the real program in tmux. Source this file.
# Each test gets its own tmux server (socket), killed when the script exits.

TMUX_SOCKET="papyron-$$-${RANDOM}"
EXIT_FILE=$(mktemp)
work=
e2e_cleanup() {
    tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null
    rm -rf "$EXIT_FILE" ${work:+"$work"}
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

need_tmux() {
    command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 0; }
}

# e2e_setup PAPYRON BUILD_DIR: the script's two arguments as absolute paths in $papyron and
# $build, and a scratch directory in $work, removed with the tmux server when the script ends.
e2e_setup() {
    need_tmux
    papyron=$(realpath "$1")
    build=$(realpath "$2")
    work=$(mktemp -d)
}

# The main screen's status row while it waits for a menu key.
ready="Select a message and a menu operation"

# base_of N SEED: a generated base of N messages in $work/base (its path in $base).
base_of() {
    base=$work/base
    mkdir -p "$base"
    "$build/make_base" "$base" "$1" "$2"
}

# open_editor [TO] [SUBJECT]: from the main screen, Add with the header filled in, the editor open.
open_editor() {
    send a
    wait_for "Enter message information or press ESC to exit"
    send_text "${1:-ALL}"
    send Enter
    send_text "${2:-a test}"
    send Enter
    wait_for "Private?"
    send n
    wait_for "Press F1 for help"
}

# save_message TEXT [TO] [SUBJECT]: from the main screen, a new message with the text, saved.
save_message() {
    open_editor "${2:-ALL}" "${3:-a test}"
    send_text "$1"
    send Escape
    wait_for "Press C, S, or A"
    send s
}

# start_pane COLS ROWS COMMAND...: a detached session running the command in its pane.
start_pane() {
    local cols=$1 rows=$2 conf
    shift 2
    # The pane stays after the program ends (to read its exit status); no status line; the
    # server outlives its sessions, so a new pane never meets a server that is shutting down.
    conf=$(mktemp)
    printf 'set -g remain-on-exit on\nset -g status off\nset -g exit-empty off\n' >"$conf"
    : >"$EXIT_FILE"
    # The exit status goes to a file: tmux does not always learn it.
    tmux -L "$TMUX_SOCKET" -f "$conf" new-session -d -s e2e -x "$cols" -y "$rows" \
        bash -c '"$@"; echo $? >"'"$EXIT_FILE"'"' papyron-pane "$@"
    rm -f "$conf"
}

screen_text() { tmux -L "$TMUX_SOCKET" capture-pane -p -t e2e; }
screen_styled() { tmux -L "$TMUX_SOCKET" capture-pane -p -e -t e2e; }
send() { tmux -L "$TMUX_SOCKET" send-keys -t e2e "$@"; }
send_text() { tmux -L "$TMUX_SOCKET" send-keys -t e2e -l "$1"; }

# pane_shows PANE TEXT SECONDS: whether the pane shows TEXT (fixed string) within the time.
pane_shows() {
    local pane=$1 text=$2 limit=$3 i
    for ((i = 0; i < limit * 20; i++)); do
        tmux -L "$TMUX_SOCKET" capture-pane -p -t "$pane" | grep -qF -- "$text" && return 0
        sleep 0.05
    done
    return 1
}

# wait_for TEXT [SECONDS]: until the pane shows TEXT (fixed string), or fail.
wait_for() {
    pane_shows e2e "$1" "${2:-10}" && return 0
    screen_text >&2
    fail "timed out waiting for: $1"
}

# row N: line N (1-based) of the pane.
row() { screen_text | sed -n "${1}p"; }

# wait_exit [SECONDS]: until the program in the pane has ended; prints its exit status.
wait_exit() {
    local limit=${1:-10} i
    for ((i = 0; i < limit * 20; i++)); do
        if [ -s "$EXIT_FILE" ]; then
            cat "$EXIT_FILE"
            return 0
        fi
        sleep 0.05
    done
    screen_text >&2
    fail "the program did not end"
}

# Where the program's 80 x 25 screen starts in the pane (0 0 when the pane is 80 x 25);
# text_at, wait_at and span_style take the program's own rows and columns and add it.
ORIGIN_COL=0
ORIGIN_ROW=0
screen_origin() { ORIGIN_COL=$1 ORIGIN_ROW=$2; }

# text_at ROW COL LENGTH: the LENGTH characters of the screen from ROW, COL (1-based).
text_at() {
    local line
    line=$(row $(($1 + ORIGIN_ROW)))
    line=$(printf '%-*s' $((80 + ORIGIN_COL + $3)) "$line")
    printf '%s' "${line:$(($2 + ORIGIN_COL - 1)):$3}"
}

# wait_at ROW COL TEXT [SECONDS]: until TEXT stands at ROW, COL, or fail.
wait_at() {
    local limit=${4:-10} i
    for ((i = 0; i < limit * 20; i++)); do
        [ "$(text_at "$1" "$2" ${#3})" = "$3" ] && return 0
        sleep 0.05
    done
    screen_text >&2
    fail "row $1, column $2: expected '$3', found '$(text_at "$1" "$2" ${#3})'"
}

# span_style ROW FIRST LAST: the look of those cells of the row as the terminal shows it,
# "fg=F bg=B a=ATTRS" (colours as palette indexes, d for the default), or "mixed" when the
# cells differ. Read from capture-pane -e, whose SGR state carries on from cell to cell.
# The capture leaves out the blanks that were erased to the end of a row, colours and all:
# those cells are not looked at ("none" when no cell of the span is left).
span_style() {
    screen_styled | perl -CS -e '
        my ($want, $first, $last) = @ARGV; @ARGV = ();
        my %s = (fg => "d", bg => "d", a => "");
        sub sgr {
            my @p = split /;/, ($_[0] eq "" ? "0" : $_[0]);
            while (@p) {
                my $c = shift @p;
                if ($c == 0) { %s = (fg => "d", bg => "d", a => "") }
                elsif ($c == 38 || $c == 48) {
                    my $k = $c == 38 ? "fg" : "bg";
                    my $m = shift @p;
                    $s{$k} = $m == 5 ? shift @p : join(",", splice(@p, 0, 3));
                }
                elsif ($c >= 30 && $c <= 37) { $s{fg} = $c - 30 }
                elsif ($c >= 40 && $c <= 47) { $s{bg} = $c - 40 }
                elsif ($c >= 90 && $c <= 97) { $s{fg} = $c - 82 }
                elsif ($c >= 100 && $c <= 107) { $s{bg} = $c - 92 }
                elsif ($c == 39) { $s{fg} = "d" } elsif ($c == 49) { $s{bg} = "d" }
                elsif ($c >= 1 && $c <= 9) { $s{a} .= $c unless index($s{a}, $c) >= 0 }
                elsif ($c >= 21 && $c <= 29) {
                    my @off = $c == 22 ? (1, 2) : ($c - 20);
                    $s{a} =~ s/$_//g for @off;
                }
            }
        }
        my $n = 0; my %seen;
        while (my $line = <STDIN>) {
            chomp $line; $n++;
            my $col = 0;
            while ($line =~ /\G(?:\e\[([0-9;:]*)m|\e[^\[]|(.))/gc) {
                if (defined $1) { my $p = $1; $p =~ tr/:/;/; sgr($p); next }
                next unless defined $2;
                $col++;
                next unless $n == $want && $col >= $first && $col <= $last;
                $seen{"fg=$s{fg} bg=$s{bg} a=" . join("", sort split //, $s{a})} = 1;
            }
        }
        my @k = keys %seen;
        print @k == 1 ? $k[0] : @k ? "mixed" : "none";
    ' $(($1 + ORIGIN_ROW)) $(($2 + ORIGIN_COL)) $(($3 + ORIGIN_COL))
}
style_fg() { local s=${1#fg=}; printf '%s' "${s%% *}"; }
style_bg() { local s=${1#* bg=}; printf '%s' "${s%% *}"; }

# record_output FILE: from now on every byte the program writes to the pane goes to FILE.
record_output() {
    : >"$1"
    tmux -L "$TMUX_SOCKET" pipe-pane -o -t e2e "cat >> '$1'"
}

# bells FILE: how many BEL bytes (0x07) the program wrote, not counting the BEL that ends
# an operating system command (a window title, for example).
bells() {
    perl -0777 -ne 's/\e\][^\a\e]*(?:\a|\e\\)//g; print tr/\a//' "$1"
}
