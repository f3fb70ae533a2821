#!/usr/bin/env bash
# console_test.sh FESTO: festo as a console (--interactive), headless, driven by key scripts.
# Each run in a console's trace (each begins with the header row) must equal, but for time_ms,
# the trace of a fresh run of the same choice. Cases:
#   replay     r at the end and r in the middle: every whole run equals a fresh run, the one
#              cut short is a prefix of it; the screenshot and the stats (but time) are a fresh
#              run's
#   choices    1 (panel 1's fill only), 0 (all four again), t (the race) and t again, ] and [
#              (the named scenes after and before: square, figure), m (a new maze: the first seed
#              of the series, 1791095845), e then Enter (the editor on the current scene, the
#              maze): each run equals its fresh run
#   keys       a pause that a second space ends, a key the console knows nothing of, help on
#              and off, step mode by s and n: the rows are a fresh run's, the pause's length
#              shows in time_ms
#   reedit     e after an edited run: the editor's start is kept, the run after it the same
#   escape     Esc in the editor leaves it without a run: opened at the end, back to the done
#              picture (the screenshot, the stats and the trace the run's before, nothing more);
#              opened in the middle of a run, or with --edit before the first, a run of the
#              scene before; without --interactive Esc is ignored there, as any other key
#   savescene  --save-scene with --interactive: each Enter that runs a drawing writes it (the
#              file then is the last drawing run, byte for byte what --edit writes of it); a
#              drawing left with Esc, or none at all, writes nothing
#   ends       q, Esc, and Enter (an exhausted script) at the end: exit 0; a key without a
#              meaning there (F11, space) keeps the picture; q in the middle: 0; a break: 255
#   specified  without --interactive, r at the end is the final key and r in the middle a key
#              like any other: one run, the fresh run's trace
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

# run ARGS...: festo headless (at most 30 s); $code, and standard output in $work/out.
run() {
    bounded 30 "$festo" --headless "$@" >"$work/out" 2>"$work/err"
    code=$?
}

# fresh NAME ARGS...: a fresh run's trace as $work/NAME.csv, without its time column.
fresh() {
    local name=$1
    shift
    run "$@" --trace "$work/$name.full.csv"
    [ "$code" -eq 0 ] || fail "fresh run $name: exit code $code: $(head -n 2 "$work/err")"
    cut -d, -f1-7 "$work/$name.full.csv" >"$work/$name.csv"
}

# splitRuns TRACE: the runs of a console's trace as TRACE.1, TRACE.2, ... (time column cut);
# prints their count.
splitRuns() {
    cut -d, -f1-7 "$1" | awk -v out="$1" '/^panel,/ { n++ } { print > (out "." n) } END { print n }'
}

# sameRun TRACE N NAME: run N of the console's trace equals fresh run NAME.
sameRun() {
    cmp -s "$1.$2" "$work/$3.csv" || fail "run $2 is not the fresh run $3: $(diff "$1.$2" "$work/$3.csv" | head -n 3 | tr '\n' ' ')"
}

fresh default
fresh race --race --speed max  # a race's order follows its clocks: at max every step ties
fresh square --scene square
fresh maze --scene maze:1791095845
fresh edited --scene maze:1791095845 --edit --keys "0:enter"
# Panel 1's rows of the default run, as a run of that fill alone has them.
awk -F, 'NR == 1 || $1 == 1' "$work/default.csv" >"$work/one.csv"
end=200000  # virtual ms: every default run has ended by then

testCase=replay
run --interactive --trace "$work/replay.csv" --screenshot "$work/replay.png" --stats --keys "$end:r $((end + 1000)):r $((3 * end)):q"
[ "$code" -eq 0 ] || fail "exit code $code: $(head -n 2 "$work/err")"
[ "$(splitRuns "$work/replay.csv")" -eq 3 ] || fail "expected 3 runs in the trace"
sameRun "$work/replay.csv" 1 default
sameRun "$work/replay.csv" 3 default
rows=$(($(wc -l <"$work/replay.csv.2") - 1))
[ "$rows" -gt 0 ] || fail "the run cut short has no rows"
cmp -s "$work/replay.csv.2" <(head -n $((rows + 1)) "$work/default.csv") || fail "the run cut short is no prefix of a fresh run"
run --screenshot "$work/default.png" --stats
cmp -s "$work/replay.png" "$work/default.png" || fail "the screenshot differs from a fresh run's"
run --interactive --stats --keys "$end:r"
cut -c1-80 "$work/out" >"$work/replay-stats"
run --stats
cmp -s "$work/replay-stats" <(cut -c1-80 "$work/out") || fail "stats differ from a fresh run's: $(cat "$work/replay-stats")"

testCase=choices
# At speed max no wait moves the clock: the key at 0 is read by the first step, each later one at
# the end of the run before it.
keys="0:1"
for n in 1 2 3 4 5 6 7 8; do keys+=" $n:$(echo "0 t t ] [ ] m e" | cut -d' ' -f$n)"; done
run --interactive --speed max --trace "$work/choices.csv" --keys "$keys 9:enter 10:q"
[ "$code" -eq 0 ] || fail "exit code $code: $(head -n 2 "$work/err")"
[ "$(splitRuns "$work/choices.csv")" -eq 10 ] || fail "expected 10 runs in the trace"
n=2
for name in one default race default square default square maze edited; do
    sameRun "$work/choices.csv" $n $name
    n=$((n + 1))
done

testCase=keys
# A pause from 1000 to 5000 ms with the help on and off in it (a second space ends it), an unknown
# key, step mode (s), two single steps (n, Right) and back to running (g): no row changes.
run --interactive --trace "$work/keys.csv" --keys "1000:space 3000:? 4000:f1 5000:space 6000:z 8000:s 9000:n 10000:right 11000:g 300000:q"
[ "$code" -eq 0 ] || fail "exit code $code: $(head -n 2 "$work/err")"
[ "$(splitRuns "$work/keys.csv")" -eq 1 ] || fail "expected 1 run in the trace"
sameRun "$work/keys.csv" 1 default
# The 68th row is painted after the pause: the fresh run paints it at 1005 ms.
paused=$(awk -F, 'NR == 69 { print $8 }' "$work/keys.csv")
[ "$paused" -ge 5000 ] || fail "row 68 at $paused ms: the pause did not hold until the second space"
run --interactive --step --trace "$work/step.csv" --keys "1000:n 2000:space 3000:q"
[ "$code" -eq 0 ] || fail "step: exit code $code"
[ "$(wc -l <"$work/step.csv")" -gt 20 ] || fail "space in step mode did not go on"

testCase=reedit
# A start set in the editor stays when e opens the editor again on the scene it drew: the run
# after it begins where the first did.
run --interactive --edit --speed max --trace "$work/reedit.csv" --keys "0:click2@150,100 10:enter 20:e 30:enter 40:q"
[ "$code" -eq 0 ] || fail "exit code $code: $(head -n 2 "$work/err")"
[ "$(splitRuns "$work/reedit.csv")" -eq 2 ] || fail "expected 2 runs in the trace"
cmp -s "$work/reedit.csv.1" "$work/reedit.csv.2" || fail "the second editing lost the start: $(sed -n 2p "$work/reedit.csv.2")"

testCase=escape
run --interactive --trace "$work/escape.csv" --screenshot "$work/escape.png" --stats --keys "$end:e $((end + 1)):esc $((end + 2)):q"
[ "$code" -eq 0 ] || fail "at the end: exit code $code: $(head -n 2 "$work/err")"
[ "$(splitRuns "$work/escape.csv")" -eq 1 ] || fail "at the end: a run after the editor was left"
sameRun "$work/escape.csv" 1 default
cmp -s "$work/escape.png" "$work/default.png" || fail "at the end: the picture is not the done picture of the run before"
cut -c1-80 "$work/out" | cmp -s - "$work/replay-stats" || fail "at the end: the stats are not the run's before: $(cat "$work/out")"
run --interactive --trace "$work/escape-mid.csv" --keys "1000:e 1001:esc $((end + 2000)):q"
[ "$code" -eq 0 ] || fail "in the middle: exit code $code: $(head -n 2 "$work/err")"
[ "$(splitRuns "$work/escape-mid.csv")" -eq 2 ] || fail "in the middle: expected the run cut short and a run of the scene before"
sameRun "$work/escape-mid.csv" 2 default
run --interactive --edit --scene maze:1791095845 --trace "$work/escape-edit.csv" --keys "0:press1@60,120 10:release1@60,120 20:esc"
[ "$code" -eq 0 ] || fail "with --edit: exit code $code: $(head -n 2 "$work/err")"
[ "$(splitRuns "$work/escape-edit.csv")" -eq 1 ] || fail "with --edit: expected one run"
sameRun "$work/escape-edit.csv" 1 maze
run --edit --scene maze:1791095845 --trace "$work/escape-specified.csv" --keys "0:esc 10:enter"
cut -d, -f1-7 "$work/escape-specified.csv" | cmp -s - "$work/edited.csv" || fail "without --interactive Esc did more than nothing in the editor"

testCase=savescene
strokes="press1@60,120 move@250,125 release1@250,125"
run --edit --speed max --save-scene "$work/drawn.png" --keys "0:press1@60,120 1:move@250,125 2:release1@250,125 3:enter"
[ "$code" -eq 0 ] || fail "--edit: exit code $code: $(head -n 2 "$work/err")"
run --edit --speed max --save-scene "$work/cleared.png" --keys "0:c 1:enter"
[ "$code" -eq 0 ] || fail "--edit: exit code $code: $(head -n 2 "$work/err")"
keys="0:e"
n=1
for key in $strokes enter e esc; do keys+=" $n:$key" && n=$((n + 1)); done
run --interactive --speed max --save-scene "$work/console.png" --keys "$keys $n:q"
[ "$code" -eq 0 ] || fail "exit code $code: $(head -n 2 "$work/err")"
cmp -s "$work/console.png" "$work/drawn.png" || fail "the drawing run is not what --edit saves of it (or Esc wrote)"
run --interactive --speed max --save-scene "$work/console.png" --keys "$keys $n:e $((n + 1)):c $((n + 2)):enter $((n + 3)):q"
[ "$code" -eq 0 ] || fail "exit code $code: $(head -n 2 "$work/err")"
cmp -s "$work/console.png" "$work/cleared.png" || fail "the second drawing run did not replace the first"
echo "earlier" >"$work/kept.png"
run --interactive --speed max --save-scene "$work/kept.png" --keys "0:e 1:c 2:esc 3:q"
[ "$code" -eq 0 ] || fail "nothing run: exit code $code: $(head -n 2 "$work/err")"
[ "$(cat "$work/kept.png")" = "earlier" ] || fail "a drawing left with Esc was written"

testCase=ends
for key in q esc; do
    run --interactive --trace "$work/end.csv" --keys "$end:f11 $((end + 1000)):space $((end + 2000)):$key $((end + 3000)):r"
    [ "$code" -eq 0 ] || fail "$key: exit code $code"
    [ "$(splitRuns "$work/end.csv")" -eq 1 ] || fail "$key: F11 or space at the end left the picture, or r came after the end"
done
run --interactive --trace "$work/end.csv"
[ "$code" -eq 0 ] || fail "no key: exit code $code"
sameRun "$work/end.csv" 1 default
run --interactive --keys "1000:q"
[ "$code" -eq 0 ] || fail "q in the middle: exit code $code"
run --interactive --keys "$end:break"
[ "$code" -eq 255 ] || fail "break at the end: exit code $code"

testCase=specified
run --trace "$work/specified.csv" --keys "1000:r $end:r $((end + 1000)):r"
[ "$code" -eq 0 ] || fail "exit code $code"
[ "$(splitRuns "$work/specified.csv")" -eq 1 ] || fail "a run began again without --interactive"
cut -d, -f1-6 "$work/specified.csv.1" | cmp -s - <(cut -d, -f1-6 "$work/default.csv") || fail "the rows differ from a fresh run's"

say "all cases passed"
exit 0
