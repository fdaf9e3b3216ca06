# Helpers for end-to-end tests that drive the real program in tmux. Source this file.
# Each test gets its own tmux server (socket), killed when the script exits.

TMUX_SOCKET="papyron-$$-${RANDOM}"
EXIT_FILE=$(mktemp)
trap 'tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null; rm -f "$EXIT_FILE"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

need_tmux() {
    command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 0; }
}

# start_pane COLS ROWS COMMAND...: a detached session running the command in its pane.
start_pane() {
    local cols=$1 rows=$2 conf
    shift 2
    # The pane stays after the program ends (to read its exit status); no status line.
    conf=$(mktemp)
    printf 'set -g remain-on-exit on\nset -g status off\n' >"$conf"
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

# wait_for TEXT [SECONDS]: until the pane shows TEXT (fixed string), or fail.
wait_for() {
    local text=$1 limit=${2:-5} i
    for ((i = 0; i < limit * 20; i++)); do
        screen_text | grep -qF -- "$text" && return 0
        sleep 0.05
    done
    screen_text >&2
    fail "timed out waiting for: $text"
}

# row N: line N (1-based) of the pane.
row() { screen_text | sed -n "${1}p"; }

# wait_exit [SECONDS]: until the program in the pane has ended; prints its exit status.
wait_exit() {
    local limit=${1:-5} i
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
