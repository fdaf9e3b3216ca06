#!/usr/bin/env bash
# Lanes of the real programs beside an unlocked board writer, under load: each lane run
# makes a base of MESSAGES messages, starts devtools/board_sim writing BOARD messages into it
# and, while the board writes, runs in a loop either papyron-util's compress --yes, post and
# mark (LANES lanes) or papyron in tmux doing a Save, a mark and a Compress (TMUX_LANES lanes);
# then looks at the base: every board message and every posted or saved one there once with
# its own text, numbers equal to positions, check clean, and no write refused as damaged.
# LOAD busy loops share the cores for the whole run. One line per lane run, then the totals.
#   bash devtools/live_board_stress.sh [BUILD_DIR]
#   LANES=4 TMUX_LANES=2 RUNS=100 LOAD=6 MESSAGES=20000 BOARD=6000 bash devtools/live_board_stress.sh
# OUT=DIR keeps each lane's lines in DIR/laneN.log (else they go with the scratch directory).
# BY_TURNS=1 has the board write one file at a time (board_sim --by-turns).
set -euo pipefail
source "$(dirname "$0")/../tests/support/tmux_lib.sh"
build=$(cd "${1:-build-test}" && pwd)
lanes=${LANES:-4} tmux_lanes=${TMUX_LANES:-2} runs=${RUNS:-100} load=${LOAD:-6}
messages=${MESSAGES:-20000} board=${BOARD:-6000} pause_us=${PAUSE_US:-500}
work=$(mktemp -d "${TMPDIR:-/tmp}/papyron-stress-XXXXXX")
out=${OUT:-$work}
mkdir -p "$out"
export ASAN_OPTIONS=detect_leaks=0
[ "$tmux_lanes" = 0 ] || need_tmux
busy=()
stop() {
    for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work" "$EXIT_FILE"
}
trap stop EXIT
for ((i = 0; i < load; i++)); do
    (while :; do :; done) &
    busy+=($!)
done

# count_messages DIR: "lost L saved_lost S misnumbered M": every board message and every
# text in DIR/posted there exactly once with its own text, and records numbered by position.
count_messages() {
    perl -e '
        my ($dir, $count) = @ARGV;
        sub slurp { local $/; open my $f, "<:raw", $_[0] or die "$_[0]: $!"; <$f> }
        my $hdr = slurp("$dir/pcplus.hdr"); my $msg = slurp("$dir/pcplus.msg");
        my (%seen, $bad);
        for (my $n = 1; $n * 128 <= length $hdr; $n++) {
            my ($number, $offset, $length) = unpack "v V v", substr($hdr, ($n - 1) * 128, 8);
            $bad++ if $number != $n;
            my $body = substr($msg, $offset, $length);
            $body =~ s/\r+$//;
            $seen{$body}++;
        }
        my ($lost, $saved_lost) = (0, 0);
        for my $i (1 .. $count) { $lost++ if ($seen{"BOARD $i\rfrom a caller"} // 0) != 1 }
        open my $posted, "<", "$dir/posted" or die;
        while (my $text = <$posted>) {
            chomp $text;
            $saved_lost++ if ($seen{$text} // 0) != 1;
        }
        print "lost $lost saved_lost $saved_lost misnumbered ", ($bad // 0), "\n";
    ' "$1" "$board"
}

# util_rounds DIR BOARD_PID: papyron-util's post, mark and compress --yes in turn while the
# board writes; sets refused (a write refused as damaged), failed (any other exit 3) and
# compresses; each posted text goes to DIR/posted.
util_rounds() {
    local dir=$1 board_pid=$2 util=$build/papyron-util round=0
    while kill -0 "$board_pid" 2>/dev/null; do
        round=$((round + 1))
        for step in post mark compress; do
            local status=0 text="Posted $round beside the board."
            case $step in
                post) printf '%s\n' "$text" |
                    "$util" -q -d "$dir" post --to ALL --from STRESS --subject "round $round" \
                        >/dev/null 2>"$dir/err" || status=$? ;;
                # Among the first thousand: messages of the base, never a board's or a post.
                mark) "$util" -q -d "$dir" mark --deleted "$((round * 7 % 1000 + 1))" \
                    >/dev/null 2>"$dir/err" || status=$? ;;
                compress) "$util" -q -d "$dir" compress --yes >/dev/null 2>"$dir/err" ||
                    status=$? ;;
            esac
            if [ "$status" = 0 ]; then
                [ "$step" != post ] || echo "$text" >>"$dir/posted"
                [ "$step" != compress ] || compresses=$((compresses + 1))
            elif grep -q damaged "$dir/err"; then
                refused=$((refused + 1))
            elif [ "$status" = 3 ]; then
                failed=$((failed + 1))
            fi
        done
    done
}

# settled DIR STEP: waits for the main screen after a step; a notice met on the way (a write
# refused as damaged adds to refused, any other refusal or failure to failed) goes to
# DIR/notices and is put away, its text in noticed. False when the main screen does not
# come back.
settled() {
    local dir=$1 step=$2 tries
    noticed=
    for ((tries = 0; tries < 3; tries++)); do
        pane_shows e2e "$ready" 30 && return 0
        noticed=$(screen_text)
        printf '%s:\n%s\n' "$step" "$noticed" >>"$dir/notices"
        if grep -q damaged <<<"$noticed"; then
            refused=$((refused + 1))
        elif grep -qE 'not saved|refused|failed|could not' <<<"$noticed"; then
            failed=$((failed + 1))
        fi
        send Escape
    done
    return 1
}

# papyron_rounds DIR BOARD_PID: papyron in tmux saves a message, marks the first one deleted
# and compresses, in turn while the board writes; sets refused, failed and compresses as
# util_rounds does; each saved text goes to DIR/posted. False when the screen stops answering.
papyron_rounds() {
    local dir=$1 board_pid=$2 round=0 noticed
    while kill -0 "$board_pid" 2>/dev/null; do
        round=$((round + 1))
        local text="Saved $round beside the board."
        send a
        pane_shows e2e "Enter message information" 10 || return 1
        send_text ALL
        send Enter
        send_text "round $round"
        send Enter
        pane_shows e2e "Private?" 10 || return 1
        send n
        pane_shows e2e "Press F1 for help" 10 || return 1
        send_text "$text"
        send Escape
        pane_shows e2e "Press C, S, or A" 10 || return 1
        send s
        settled "$dir" save || return 1
        [[ $noticed == *"not saved"* ]] || echo "$text" >>"$dir/posted"
        # The list stands on the saved message: Home marks a message of the base.
        send Home d
        settled "$dir" mark || return 1
        send c
        pane_shows e2e "Press Y or N" 10 || return 1
        send y
        settled "$dir" compress || return 1
        [ -n "$noticed" ] || compresses=$((compresses + 1))
    done
}

# lane_run KIND DIR SEED: one run (KIND util or papyron), one line: "lost L saved_lost S
# misnumbered M refused R failed F compresses C posts P VERDICT" (lost: board messages; saved_lost: posted or
# saved ones).
lane_run() {
    local kind=$1 dir=$2 seed=$3
    mkdir -p "$dir"
    "$build/make_base" "$dir" "$messages" "$seed" >/dev/null
    local refused=0 failed=0 compresses=0 verdict=ok
    : >"$dir/posted"
    if [ "$kind" = papyron ]; then
        EXIT_FILE=$dir/exit
        start_pane 80 25 env -C "$dir" TERM=xterm-256color PCPLUS="$dir" "$build/papyron"
        pane_shows e2e "$ready" 30 || verdict="FAULT:start"
    fi
    "$build/board_sim" "$dir" "$board" "$pause_us" ${BY_TURNS:+--by-turns} >"$dir/board.out" &
    local board_pid=$!
    if [ "$kind" = util ]; then
        util_rounds "$dir" "$board_pid"
    elif [ "$verdict" = ok ]; then
        papyron_rounds "$dir" "$board_pid" || verdict="FAULT:screen"
    fi
    wait "$board_pid" || verdict="FAULT:board"
    if [ "$kind" = papyron ]; then
        send q
        local waited
        for ((waited = 0; waited < 300; waited++)); do
            [ -s "$EXIT_FILE" ] && break
            sleep 0.05
        done
        [ "$(cat "$EXIT_FILE" 2>/dev/null)" = 0 ] || verdict="FAULT:exit"
        screen_text >"$dir/last_screen"
        tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null || true
    fi
    local posts
    posts=$(wc -l <"$dir/posted")
    "$build/papyron-util" -d "$dir" check >"$dir/check" 2>&1 || verdict="FAULT:check"
    echo "$(count_messages "$dir") refused $refused failed $failed compresses $compresses posts $posts $verdict"
}

# lane N KIND: RUNS lane runs of one kind; a papyron lane has a tmux server of its own.
lane() {
    local lane=$1 kind=$2
    TMUX_SOCKET="papyron-stress-$$-$lane"
    for ((run = 1; run <= runs; run++)); do
        local dir=$work/lane$lane/run$run
        local line
        line="lane $lane ($kind) run $run: $(lane_run "$kind" "$dir" "$((lane * 1000 + run))")"
        echo "$line"
        # A run with a fault is kept for a look (its check's findings in DIR/check).
        if [[ $line == *" lost 0 saved_lost 0 misnumbered 0 "*" ok" ]]; then rm -rf "$dir"; else mv "$dir" "$out/lane$lane-run$run"; fi
    done
}

start=$(date +%s)
pids=()
for ((l = 1; l <= lanes + tmux_lanes; l++)); do
    kind=util
    ((l <= lanes)) || kind=papyron
    lane "$l" "$kind" >"$out/lane$l.log" &
    pids+=($!)
done
wait "${pids[@]}"
cat "$out"/lane*.log
awk -v secs=$(($(date +%s) - start)) -v load="$load" '
    / lost / {
        for (i = 1; i < NF; i++) value[$i] = $(i + 1)
        runs++; lost += value["lost"]; saved += value["saved_lost"]; mis += value["misnumbered"]
        refused += value["refused"]; failed += value["failed"]; comp += value["compresses"]
        posts += value["posts"]
        if (value["lost"] + value["saved_lost"] + value["misnumbered"] > 0 || $NF != "ok") bad++
        if ($NF == "FAULT:check") unclean++
    }
    END { printf "%d lane runs in %d s beside %d busy loops: %d board messages lost, %d saved lost, %d misnumbered, %d refused as damaged, %d other failures, %d check not clean, %d runs with a fault, %d compresses, %d posts or saves\n", runs, secs, load, lost, saved, mis, refused, failed, unclean, bad, comp, posts }
' "$out"/lane*.log
