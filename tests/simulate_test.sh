#!/bin/bash
# simulate_test.sh FESTO: be the fill as a whole process: the names and options it refuses (exit 2,
# one line, nothing drawn), a key-script session of clicks, arrows and Enter with right and wrong
# answers and its score in --stats (the columns only in such a run), the console's y for the fill
# of the panel in turn, and its score kept through a break.
. "$(dirname "$0")/lib.sh"

# checkRefused NAME EXPECTED_LINE FESTO_ARGS...: exit 2, that one line on stderr, no screenshot.
checkRefused() {
    local name=$1 line=$2
    shift 2
    testCase=$name
    local code=0
    rm -f "$work/shot.png"
    bounded 30 "$festo" --headless --screenshot "$work/shot.png" "$@" >"$work/out" 2>"$work/err" || code=$?
    [ "$code" -eq 2 ] || fail "exit code expected 2, got $code; stderr: $(cat "$work/err")"
    [ "$(cat "$work/err")" = "festo: $line" ] || fail "stderr expected 'festo: $line', got '$(cat "$work/err")'"
    [ ! -e "$work/shot.png" ] || fail "a screenshot was written: something was drawn"
    rows=$((rows + 1))
}

names="recursive or fillRecursive, queue or fillByQueue, stack or fillByStack, spans or fillSpans"
alone="the student is one fill on a grid of its own"
# name | expected line | arguments
while IFS='|' read -r name line args; do
    # shellcheck disable=SC2086 # the arguments are words
    checkRefused "$name" "$line" $args
done <<ROWS
unknown-fill|--simulate flood: expected a fill's name: $names|--simulate flood
a-panel-number|--simulate 2: expected a fill's name: $names|--simulate 2
with-race|--simulate and --race: $alone; --race is for the demonstration's fills|--simulate queue --race
race-first|--simulate and --race: $alone; --race is for the demonstration's fills|--race --simulate fillSpans
with-until|--simulate and --until: $alone; --until is for the demonstration's fills|--simulate stack --until next
with-predict|--simulate and --predict: $alone; --predict is for the demonstration's fills|--simulate spans --predict 3
ROWS

# column NAME: the CSV column of that header name in $work/s.csv's first line, 1-based.
column() { head -1 "$work/s.csv" | tr ',' '\n' | grep -n -x "$1" | cut -d: -f1; }
# score PANEL: that panel's asked,right,first_wrong.
score() {
    local a r f
    a=$(column asked) r=$(column right) f=$(column first_wrong)
    awk -F, -v p="$1" -v a="$a" -v r="$r" -v f="$f" '$1 == p { print $a "," $r "," $f }' "$work/s.csv"
}

# At 640x480 a cell is 31 pixels, the grid's corner at 10,23: cell X,Y's middle is at
# 25 + 31 X, 38 + 31 Y. The queue paints its start (7,11), then the start's left (6,11), upper
# (7,10), right (8,11) neighbours: Enter on the start, Left and Enter, a click on 7,10 are right;
# a click on 9,9 is wrong (the fill paints 8,11); Esc ends there, Enter leaves.
testCase=session
bounded 30 "$festo" --headless --simulate queue --stats "$work/s.csv" --screenshot "$work/shot.png" \
    --keys "0:enter 10:left 20:enter 30:click1@242,348 40:click1@304,317 50:esc 60:enter" >"$work/out" ||
    fail "the session ended with $?"
[ "$(score 2)" = "4,3,4" ] || fail "score asked,right,first_wrong expected 4,3,4, got $(score 2)"
[ "$(score 1)" = "0,0," ] || fail "a fill not simulated scored $(score 1)"
awk -F, '$1 == 2 && $3 == 169 && $4 == 169' "$work/s.csv" | grep -q . ||
    fail "the queue's row is not its run on the grid: $(grep '^2,' "$work/s.csv")"
[ -s "$work/shot.png" ] || fail "no screenshot of the session"
rows=$((rows + 1))

# The span fill's first span is column 7 from row 8 to 12: Up twice and Enter is on its band.
# With no keys left, each Enter answers the cursor's cell until the last span.
testCase=spans-by-arrows
bounded 30 "$festo" --headless --simulate fillSpans --stats "$work/s.csv" --keys "0:up 10:up 20:enter" ||
    fail "the session ended with $?"
[ "$(score 4)" = "15,1,2" ] || fail "score expected 15,1,2 (the span fill's 15 spans), got $(score 4)"
rows=$((rows + 1))

# The table: the score's columns in a session, and none in a run of the fills.
testCase=table-columns
bounded 30 "$festo" --headless --simulate stack --stats --keys "0:esc" >"$work/table" || fail "ended with $?"
head -1 "$work/table" | grep -q '  held (ms)  asked  right  first wrong$' ||
    fail "the table's header has no score: $(head -1 "$work/table")"
bounded 30 "$festo" --headless --size 320x200 --speed max --stats >"$work/table" || fail "the run ended with $?"
head -1 "$work/table" | grep -q '  held (ms)$' || fail "a run of the fills has more columns: $(head -1 "$work/table")"
rows=$((rows + 1))

# The console: at the done picture of panel 3's fill alone, y is its fill; Enter paints the start,
# Esc ends, a key leaves the end back to the done picture, where q quits.
testCase=console-y
bounded 30 "$festo" --headless --interactive --speed max --stats "$work/s.csv" \
    --keys "0:3 100:y 200:enter 300:esc 400:x 500:q" || fail "the console ended with $?"
[ "$(score 3)" = "1,1," ] || fail "the stack's score expected 1,1, got '$(score 3)'"
rows=$((rows + 1))

# While a run is under way y is the running fill's (at 1 s, the recursive fill's); a break in the
# session ends with 255 and keeps the score.
testCase=console-y-running
code=0
bounded 30 "$festo" --headless --interactive --stats "$work/s.csv" \
    --keys "1000:y 1100:right 1200:enter 1300:break" || code=$?
[ "$code" -eq 255 ] || fail "a break in the session ended with $code"
[ "$(score 1)" = "1,0,1" ] || fail "the recursive fill's score expected 1,0,1, got '$(score 1)'"
rows=$((rows + 1))

# y while a question is open (the console asks from its first step) passes it and begins being the
# fill; the session asks nothing of its own, and p in it does nothing: the right arrow and Enter
# answer as above, and the stats are the session's.
testCase=console-y-question-open
code=0
bounded 30 "$festo" --headless --interactive --predict --stats "$work/s.csv" \
    --keys "1000:y 1100:p 1200:right 1300:enter 1400:break" || code=$?
[ "$code" -eq 255 ] || fail "a break in the session ended with $code"
[ "$(score 1)" = "1,0,1" ] || fail "the recursive fill's score expected 1,0,1, got '$(score 1)'"
rows=$((rows + 1))

endRows
