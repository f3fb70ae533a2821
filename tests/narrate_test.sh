#!/bin/bash
# narrate_test.sh FESTO: each step in words as a file, a stream and a console's runs: the names
# it refuses (exit 2, one line, nothing written), the ends that keep the lines so far whole (a
# break, a signal, an exhausted heap), the console's restarts as parts, and the run without it.
. "$(dirname "$0")/lib.sh"

size=320x200

# checkRefused NAME EXPECTED_LINE FESTO_ARGS...: exit 2, that one line on stderr, nothing on stdout.
checkRefused() {
    local name=$1 line=$2
    shift 2
    testCase=$name
    local code=0
    (cd "$work/t" && bounded 30 "$festo" --headless --size $size "$@" >"$work/out" 2>"$work/err") || code=$?
    [ "$code" -eq 2 ] || fail "exit code expected 2, got $code; stderr: $(cat "$work/err")"
    [ "$(cat "$work/err")" = "festo: $line" ] || fail "stderr expected 'festo: $line', got '$(cat "$work/err")'"
    [ ! -s "$work/out" ] || fail "something on stdout: $(head -c 100 "$work/out")"
    rows=$((rows + 1))
}

mkdir -p "$work/t/folder"
echo earlier >"$work/t/kept.txt"
ln "$work/t/kept.txt" "$work/t/second-link.txt"
ln -s "$work/t/nowhere/x.txt" "$work/t/dangling.txt"
# name | expected line | arguments
while IFS='|' read -r name line args; do
    # shellcheck disable=SC2086 # the arguments are words
    checkRefused "$name" "$line" $args
done <<'ROWS'
no-folder|--narrate: cannot write narration "nowhere/x.txt": No such file or directory|--narrate nowhere/x.txt
a-folder|--narrate: cannot write narration "folder": Is a directory|--narrate folder
hard-links|--narrate: cannot write narration "kept.txt": it has 2 hard links, which replacing it would split|--narrate kept.txt
an-option-as-value|--narrate needs a file name; --race is an option|--narrate --race
empty-name|--narrate: 1 required FILE.txt missing|--narrate=
same-as-the-trace|--narrate: cannot write narration "n.txt": another output writes the same file|--narrate n.txt --trace n.txt
ROWS
[ "$(cat "$work/t/kept.txt")" = earlier ] || fail "a refused narration changed the file it named"

# The lines of a file: every one whole (the file ends with a newline) and each a step's sentence.
isNarration() {
    [ -s "$1" ] && [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ] &&
        ! grep -vqE '^$|^(recursive|queue|stack|spans): ' "$1"
}

# A whole run: one line for each row of the trace, and one more for each container fill's
# last step (it takes the last point and paints nothing). Standard output takes it the same.
testCase=whole-run
bounded 30 "$festo" --headless --size $size --speed max --narrate "$work/n.txt" --trace "$work/t.csv" ||
    fail "the run failed"
isNarration "$work/n.txt" || fail "not a whole narration: $(tail -c 100 "$work/n.txt")"
traced=$(($(wc -l <"$work/t.csv") - 1))
[ "$(wc -l <"$work/n.txt")" -eq $((traced + 2)) ] || fail "$(wc -l <"$work/n.txt") lines for $traced trace rows"
bounded 30 "$festo" --headless --size $size --speed max --narrate - >"$work/stdout.txt" || fail "the run to - failed"
cmp -s "$work/n.txt" "$work/stdout.txt" || fail "standard output got another narration than the file"
rows=$((rows + 1))

# The ends: a break and an exhausted heap keep every step so far, each line whole. Each fill
# has a line for each of its steps up to the last its trace rows name: the recursive fill one a
# row; the queue's fill, whose last node could not be had, steps 0 to its last row's.
# name | code | arguments
while IFS='|' read -r name code args; do
    testCase=$name
    rm -f "$work/n.txt" "$work/t.csv"
    got=0
    # shellcheck disable=SC2086 # the arguments are words
    bounded 30 "$festo" --headless --size $size $args --narrate "$work/n.txt" --trace "$work/t.csv" \
        >/dev/null 2>"$work/err" || got=$?
    [ "$got" -eq "$code" ] || fail "exit code expected $code, got $got; stderr: $(cat "$work/err")"
    isNarration "$work/n.txt" || fail "not a whole narration: $(tail -c 100 "$work/n.txt")"
    for fill in 1:recursive 2:queue; do
        panel=${fill%%:*} word=${fill#*:}
        lines=$(grep -c "^$word: " "$work/n.txt")
        if [ "$panel" = 1 ]; then
            steps=$(awk -F, -v p="$panel" '$1 == p' "$work/t.csv" | wc -l)
        else
            steps=$(awk -F, -v p="$panel" '$1 == p { s = $2 + 1 } END { print s + 0 }' "$work/t.csv")
        fi
        [ "$lines" -eq "$steps" ] || fail "$lines lines of the $word fill for its $steps steps in the trace"
    done
    rows=$((rows + 1))
done <<'ROWS'
break-in-the-recursive-fill|255|--keys 3000:break
heap-exhausted-in-the-queue|203|--speed max --fail-node-after 40
ROWS

# A signal in the middle of a run (a large screen, whose fills take a third of a second): the
# lines so far, whole, and as many of the recursive fill's as its trace has rows.
testCase=sigterm
rm -f "$work/n.txt" "$work/t.csv"
"$festo" --headless --size 7680x4320 --narrate "$work/n.txt" --trace "$work/t.csv" </dev/null >/dev/null 2>&1 &
pid=$!
track $pid
while [ ! /proc/$pid/exe -ef "$festo" ] && kill -0 "$pid" 2>/dev/null; do :; done
sleep 0.1
kill -TERM $pid 2>/dev/null || say "the run ended before the signal"
waitFor 30 processEnded $pid || fail "still running 30 s after SIGTERM"
isNarration "$work/n.txt" || fail "not a whole narration after SIGTERM: $(tail -c 100 "$work/n.txt")"
[ "$(grep -c '^recursive: ' "$work/n.txt")" -eq "$(awk -F, '$1 == 1' "$work/t.csv" | wc -l)" ] ||
    fail "the recursive fill's lines are not its trace rows"
rows=$((rows + 1))

# The console: each run a part of its own, after an empty line, as the trace begins each with
# its header row; a part holds that run's steps.
testCase=console-parts
rm -f "$work/n.txt" "$work/t.csv"
bounded 60 "$festo" --headless --interactive --size $size --speed 8 --narrate "$work/n.txt" --trace "$work/t.csv" \
    --keys "1000:r 2000:2 60000:r 90000:q" >/dev/null || fail "the console session failed"
parts=$(awk 'BEGIN { n = 1 } /^$/ { n++ } END { print n }' "$work/n.txt")
runs=$(grep -c '^panel,' "$work/t.csv")
[ "$parts" -eq "$runs" ] || fail "$parts parts for $runs traced runs"
# The two runs of the queue's fill alone: one line more than its rows.
lastPart=$(awk 'BEGIN { n = 1 } /^$/ { n++; next } n == 4' "$work/n.txt" | wc -l)
lastRun=$(awk '/^panel,/ { n++; next } n == 4' "$work/t.csv" | wc -l)
[ "$lastPart" -eq $((lastRun + 1)) ] || fail "the last part has $lastPart lines for $lastRun rows"
rows=$((rows + 1))

endRows
