#!/usr/bin/env bash
# Lanes of the real papyron-util beside an unlocked board writer, under load: each lane run
# makes a base of MESSAGES messages, starts devtools/board_sim writing BOARD messages into it
# and, while the board writes, runs papyron-util's compress --yes, post and mark in a loop;
# then looks at the base: every board message and every posted one there once with its own
# text, numbers equal to positions, check clean, and no write refused as damaged. LOAD busy
# loops share the cores for the whole run. One line per lane run, then the totals.
#   bash devtools/live_board_stress.sh [BUILD_DIR]
#   LANES=4 RUNS=100 LOAD=6 MESSAGES=20000 BOARD=6000 bash devtools/live_board_stress.sh
# OUT=DIR keeps each lane's lines in DIR/laneN.log (else they go with the scratch directory).
set -euo pipefail
build=$(cd "${1:-build-test}" && pwd)
lanes=${LANES:-4} runs=${RUNS:-100} load=${LOAD:-6}
messages=${MESSAGES:-20000} board=${BOARD:-6000} pause_us=${PAUSE_US:-500}
work=$(mktemp -d "${TMPDIR:-/tmp}/papyron-stress-XXXXXX")
out=${OUT:-$work}
mkdir -p "$out"
export ASAN_OPTIONS=detect_leaks=0
busy=()
stop() {
    for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap stop EXIT
for ((i = 0; i < load; i++)); do
    (while :; do :; done) &
    busy+=($!)
done

# lane_run DIR SEED: one run, one line: "lost L misnumbered M refused R failed F compresses C
# posts P VERDICT" (refused: a write refused as damaged; failed: any other exit 3).
lane_run() {
    local dir=$1 seed=$2 util=$build/papyron-util
    mkdir -p "$dir"
    "$build/make_base" "$dir" "$messages" "$seed" >/dev/null
    "$build/board_sim" "$dir" "$board" "$pause_us" >"$dir/board.out" &
    local board_pid=$! posts=0 compresses=0 refused=0 failed=0 round=0 verdict=ok
    : >"$dir/posted"
    while kill -0 "$board_pid" 2>/dev/null; do
        round=$((round + 1))
        for step in post mark compress; do
            local status=0
            case $step in
                post) printf 'Posted %s beside the board.\n' "$round" |
                    "$util" -q -d "$dir" post --to ALL --from STRESS --subject "round $round" \
                        >/dev/null 2>"$dir/err" || status=$? ;;
                # Among the first thousand: messages of the base, never a board's or a post.
                mark) "$util" -q -d "$dir" mark --deleted "$((round * 7 % 1000 + 1))" \
                    >/dev/null 2>"$dir/err" || status=$? ;;
                compress) "$util" -q -d "$dir" compress --yes >/dev/null 2>"$dir/err" ||
                    status=$? ;;
            esac
            if [ "$status" = 0 ]; then
                [ "$step" != post ] || echo "$round" >>"$dir/posted"
                [ "$step" != compress ] || compresses=$((compresses + 1))
            elif grep -q damaged "$dir/err"; then
                refused=$((refused + 1))
            elif [ "$status" = 3 ]; then
                failed=$((failed + 1))
            fi
        done
    done
    wait "$board_pid" || verdict="FAULT:board"
    posts=$(wc -l <"$dir/posted")
    "$util" -d "$dir" check >"$dir/check" 2>&1 || verdict="FAULT:check"
    local counts
    counts=$(perl -e '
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
        my $lost = 0;
        for my $i (1 .. $count) { $lost++ if ($seen{"BOARD $i\rfrom a caller"} // 0) != 1 }
        open my $posted, "<", "$dir/posted" or die;
        while (my $round = <$posted>) {
            chomp $round;
            $lost++ if ($seen{"Posted $round beside the board."} // 0) != 1;
        }
        print "lost $lost misnumbered ", ($bad // 0), "\n";
    ' "$dir" "$board")
    echo "$counts refused $refused failed $failed compresses $compresses posts $posts $verdict"
}

lane() {
    local lane=$1
    for ((run = 1; run <= runs; run++)); do
        local dir=$work/lane$lane/run$run
        local line
        line="lane $lane run $run: $(lane_run "$dir" "$((lane * 1000 + run))")"
        echo "$line"
        # A run with a fault is kept for a look (its check's findings in DIR/check).
        if [[ $line == *" lost 0 misnumbered 0 "*" ok" ]]; then rm -rf "$dir"; else mv "$dir" "$out/lane$lane-run$run"; fi
    done
}

start=$(date +%s)
pids=()
for ((l = 1; l <= lanes; l++)); do
    lane "$l" >"$out/lane$l.log" &
    pids+=($!)
done
wait "${pids[@]}"
cat "$out"/lane*.log
awk -v secs=$(($(date +%s) - start)) -v load="$load" '
    / lost / { runs++; lost += $6; mis += $8; refused += $10; failed += $12; comp += $14
               posts += $16; if ($6 > 0 || $8 > 0 || $NF != "ok") bad++ }
    END { printf "%d lane runs in %d s beside %d busy loops: %d lost, %d misnumbered, %d refused as damaged, %d other failures, %d runs with a fault, %d compresses, %d posts\n", runs, secs, load, lost, mis, refused, failed, bad, comp, posts }
' "$out"/lane*.log
