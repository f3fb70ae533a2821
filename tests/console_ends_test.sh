#!/usr/bin/env bash
# console_ends_test.sh FESTO DECODER: a console session's outputs at its ends, every output at once.
#
# Every output starts as an earlier file. After the first picture, every end writes them all:
# the trace holds every run so far (each run a header row and whole rows), the stats and the
# chart give the last run that began its fills (finished or cut short: its plots and spans per
# panel are the trace's rows per panel in that run), the screenshot and the recording decode whole, the
# saved scene is there once the editor's drawing was taken. A break before the first picture
# leaves every output its earlier file. Rows:
#   keys     breaks in the key script at fixed moments (in the editor after a finished run and
#            after one cut short, right after a restart, at the done picture): fast
#   signals  SIGTERM at random moments over the whole life of a session at 3840x2160 with
#            restart keys every few seconds (half of them in its first 300 ms): k of k ends
#            whole. The moments come from $RANDOM
#            and are printed with a failure, so a failing row can be run again.
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
decoder=${2:?usage: console_ends_test.sh FESTO DECODER}

outputs=(t.csv st.csv p.png s.png r.gif sc.png)

# earlierAll: a fresh folder $work/o with an earlier file for every output.
earlierAll() {
    rm -rf "$work/o" && mkdir "$work/o"
    local f
    for f in "${outputs[@]}"; do echo earlier >"$work/o/$f"; done
}

isEarlier() { [ "$(cat "$1")" = earlier ]; }

# wholeTrace FILE: every run begins with the header, every row has its 8 fields and its line end.
wholeTrace() {
    [ "$(head -n 1 "$1")" = "panel,step,x,y,top,bottom,depth,time_ms" ] &&
        [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ] &&
        awk -F, 'NF != 8 || (!/^panel,/ && $1 !~ /^[1-4]$/) { bad = 1 } END { exit bad }' "$1"
}

# rowsOfLastRun TRACE: "n1 n2 n3 n4", the rows per panel of the last run in the trace that has any.
rowsOfLastRun() {
    awk -F, '/^panel,/ { if (any) { for (p = 1; p <= 4; p++) last[p] = c[p] } any = 0; split("", c); next }
             { c[$1]++; any = 1 }
             END { if (any) for (p = 1; p <= 4; p++) last[p] = c[p]; printf "%d %d %d %d", last[1], last[2], last[3], last[4] }' "$1"
}

# paintsOfStats CSV: "n1 n2 n3 n4", each panel's plots and spans (a trace row each) in a --stats
# CSV, which must be whole.
paintsOfStats() {
    awk -F, 'NR == 1 && !/^panel,fill,steps,pixels,spans,fillable_reads,plots,/ { exit 1 } NR == 1 { n = NF } NR > 1 && NF != n { exit 1 }
             NR > 1 { s[$1] = $5 + $7 } END { if (NR != 5) exit 1; printf "%d %d %d %d", s[1], s[2], s[3], s[4] }' "$1"
}

# checkEnd WHAT SIZE: the outputs in $work/o as the rules say, for the end described by WHAT.
checkEnd() {
    local what=$1 size=$2 o=$work/o f line steps rows
    local left
    left=$(find "$o" -name '.festo-*')
    [ -z "$left" ] || fail "$what: temporaries left: $left"
    if isEarlier "$o/t.csv"; then
        # Before the first picture: every output as it was.
        for f in "${outputs[@]}"; do isEarlier "$o/$f" || fail "$what: the trace is the earlier file but $f was written"; done
        return 0
    fi
    wholeTrace "$o/t.csv" || fail "$what: the trace is not whole: $(tail -c 120 "$o/t.csv" | tr '\n' '|')"
    line=$("$decoder" "$o/s.png") || fail "$what: the screenshot does not decode: $line"
    [ "$line" = "png $size" ] || fail "$what: the screenshot is $line, expected png $size"
    line=$("$decoder" "$o/r.gif") || fail "$what: the recording does not decode: $line"
    [[ $line == gif\ * ]] || fail "$what: the recording is $line"
    if [ "$(grep -vc '^panel,' "$o/t.csv")" -eq 0 ]; then
        # No run began its fills: no numbers, no chart.
        isEarlier "$o/st.csv" || fail "$what: stats written though no fill began"
        isEarlier "$o/p.png" || fail "$what: a chart written though no fill began"
        return 0
    fi
    steps=$(paintsOfStats "$o/st.csv") || fail "$what: the stats are not a whole CSV: $(head -c 200 "$o/st.csv" | tr '\n' '|')"
    rows=$(rowsOfLastRun "$o/t.csv")
    [ "$steps" = "$rows" ] || fail "$what: the stats' plots and spans ($steps) are not the last run's rows per panel ($rows)"
    line=$("$decoder" "$o/p.png") || fail "$what: the chart does not decode: $line"
}

# catchesSigterm PID: whether the process has its own handler for SIGTERM (bit 15 of the caught
# signals' mask), so that a signal from here is the program's break, not the default end that
# comes before the program has started to listen (slow in a sanitizer build).
catchesSigterm() {
    local mask
    mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null)
    [ -n "$mask" ] && [ $((0x$mask & 0x4000)) -ne 0 ]
}

# session ARGS...: festo as a console at 3840x2160 with every output into $work/o, in the
# background ($pid), once its program runs (not bash's copy of itself before the exec) and
# listens for signals.
session() {
    "$festo" --headless --interactive --trace "$work/o/t.csv" --stats "$work/o/st.csv" --plot "$work/o/p.png" \
        --screenshot "$work/o/s.png" --record "$work/o/r.gif" "$@" </dev/null >"$work/out" 2>"$work/err" &
    pid=$!
    track "$pid"
    waitFor 30 programListens || fail "the program did not start to listen for signals within 30 s"
}
programListens() { processEnded "$pid" || { [ /proc/$pid/exe -ef "$festo" ] && catchesSigterm "$pid"; }; }

# endOf WHAT CODES: waits for the session (at most 60 s), its code among CODES, stderr empty.
endOf() {
    local what=$1 codes=$2 code
    waitFor 60 processEnded "$pid" || fail "$what: still running 60 s later"
    wait "$pid"
    code=$?
    # A sanitizer build warns once about the deep stack's context switch: not ours to check.
    sed -i '/^==[0-9]*==WARNING: ASan/d' "$work/err"
    [[ " $codes " == *" $code "* ]] || fail "$what: exit code expected one of $codes, actual $code; stderr: $(head -n 3 "$work/err")"
    [ -s "$work/err" ] && fail "$what: stderr expected empty, actual: $(head -n 3 "$work/err")"
    return 0
}


# The default run as a fresh run writes it, finished and broken at 1000 ms: its picture and its
# numbers.
bounded 60 "$festo" --headless --screenshot "$work/finished.png" --stats "$work/finished.csv" >/dev/null 2>&1 ||
    fail "the fresh run failed"
bounded 60 "$festo" --headless --screenshot "$work/cut.png" --stats "$work/cut.csv" --keys "1000:break" >/dev/null 2>&1
[ $? -eq 255 ] || fail "the fresh run broken at 1000 ms did not end with 255"
end=200000  # virtual ms: every default run has ended by then

testCase=keys
# name | keys | runs in the trace | the fresh run whose screenshot and numbers the end gives
# (finished, cut at 1000 ms, or - for none to compare with)
keyRows=(
    "editor-after-run|$end:e $((end + 1)):break|1|finished"
    "editor-after-cut|1000:e 1001:break|1|cut"
    "editor-after-two|$end:r $((2 * end)):e $((2 * end + 1)):break|2|finished"
    "restart-then-break|1000:2 1500:break|2|-"
    "done-picture|$end:break|1|finished"
)
for row in "${keyRows[@]}"; do
    IFS='|' read -r name keys runs fresh <<<"$row"
    rows=$((rows + 1))
    earlierAll
    bounded 60 "$festo" --headless --interactive --size 640x480 --trace "$work/o/t.csv" --stats "$work/o/st.csv" \
        --plot "$work/o/p.png" --screenshot "$work/o/s.png" --record "$work/o/r.gif" --keys "$keys" \
        </dev/null >"$work/out" 2>"$work/err"
    code=$?
    [ "$code" -eq 255 ] || fail "$name: exit code expected 255, actual $code: $(head -n 2 "$work/err")"
    checkEnd "$name" 640x480
    isEarlier "$work/o/t.csv" && fail "$name: a break after the first picture left the trace as it was"
    [ "$(grep -c '^panel,' "$work/o/t.csv")" -eq "$runs" ] || fail "$name: expected $runs runs in the trace"
    if [ "$fresh" != - ]; then
        cmp -s "$work/o/s.png" "$work/$fresh.png" || fail "$name: the screenshot is not the $fresh run's picture"
        cut -d, -f1-8 "$work/o/st.csv" | cmp -s - <(cut -d, -f1-8 "$work/$fresh.csv") ||
            fail "$name: the stats are not the $fresh run's: $(tr '\n' '|' <"$work/o/st.csv")"
    fi
done

# The table on standard output, from the editor after a finished run: the finished run's.
rows=$((rows + 1))
bounded 60 "$festo" --headless --interactive --stats --keys "$end:e $((end + 1)):break" </dev/null >"$work/table" 2>"$work/err"
[ $? -eq 255 ] || fail "editor-after-run-table: exit code expected 255"
bounded 60 "$festo" --headless --stats </dev/null >"$work/fresh-table" 2>/dev/null
cmp -s "$work/table" "$work/fresh-table" || fail "editor-after-run-table: the table is not the finished run's: $(head -c 200 "$work/table")"

# The editor at the start of a session: the scene is saved once Enter takes the drawing, and a
# break before that leaves it as it was.
rows=$((rows + 1))
earlierAll
bounded 60 "$festo" --headless --interactive --edit --save-scene "$work/o/sc.png" --stats "$work/o/st.csv" \
    --keys "0:break" </dev/null >"$work/out" 2>"$work/err"
[ $? -eq 255 ] || fail "editor-at-start: exit code expected 255"
isEarlier "$work/o/sc.png" || fail "editor-at-start: the scene was saved though no drawing was taken"
isEarlier "$work/o/st.csv" || fail "editor-at-start: stats written though no fill began"
earlierAll
bounded 60 "$festo" --headless --interactive --edit --save-scene "$work/o/sc.png" --keys "0:enter 1000:break" \
    </dev/null >"$work/out" 2>"$work/err"
[ $? -eq 255 ] || fail "editor-then-run: exit code expected 255"
line=$("$decoder" "$work/o/sc.png") || fail "editor-then-run: the saved scene does not decode: $line"

testCase=signals
# Restart keys every few seconds of virtual time: a scene after, the race, one panel, a maze,
# the editor and back; the session ends when the script runs out (Enter at the done picture).
keys=""
k=(r 1 m t "]" 0 2 e enter 3 4 "[")
for i in $(seq 1 24); do keys+="$((i * 2500)):${k[$((i % 12))]} "; done
earlierAll
started=$(date +%s%N)
session --size 3840x2160 --keys "$keys"
endOf "uncut session" 0
life=$((($(date +%s%N) - started) / 1000000))
checkEnd "uncut session" 3840x2160
[ "$(grep -c '^panel,' "$work/o/t.csv")" -eq 23 ] || fail "uncut session: expected 23 runs in the trace"
say "a whole session takes $life ms"
# Half the moments fall in the first 300 ms, where the screen opens, the first picture is taken
# and the first frame recorded; the others anywhere in the session's life.
for span in 300 "$life" 300 "$life" 300 "$life" 300 "$life"; do
    rows=$((rows + 1))
    ms=$((RANDOM * 32768 + RANDOM))
    ms=$((ms % (span + 1)))
    delay=$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))
    earlierAll
    session --size 3840x2160 --keys "$keys"
    sleep "$delay"
    kill -TERM "$pid" 2>/dev/null
    endOf "SIGTERM after $delay s" "255 0"
    checkEnd "SIGTERM after $delay s" 3840x2160
done

testCase=""
endRows
