#!/usr/bin/env bash
# fault_memory_test.sh FESTO: node memory running out at every point of a headless 320x200 run.
#
# The hidden option --fail-node-after N meets N node requests and fails the next one. The
# count of a whole run follows from its trace: panel 2 makes one request per painted pixel
# (queueAdd), panel 3 two (stackFull's probe, then stackPush's own node); the recursive fills
# make none. So for every N below that count the run must end with exit code 203 and, as its
# last stderr line, "Runtime error 203 at " and the request that failed:
#   N < queued                      queueAdd
#   N - queued even                 stackFull (the probe)
#   N - queued odd                  stackPush
# and from the count on, the run ends normally (0). N sweeps the Fibonacci numbers and both
# sides of each boundary. Leaks: the sanitizer build's LeakSanitizer checks every one of these
# runs at exit (a leak would turn 203 into its own exit code); fault_valgrind_test.sh runs a
# few under valgrind in the normal build.
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

size=320x200
if ! timeout 60 "$festo" --headless --size $size --trace "$work/trace.csv" >/dev/null 2>"$work/err"; then
    fail "the reference run failed: $(tail -n 3 "$work/err")"
fi
queued=$(awk -F, '$1 == 2' "$work/trace.csv" | wc -l)
stacked=$(awk -F, '$1 == 3' "$work/trace.csv" | wc -l)
requests=$((queued + 2 * stacked))
echo "node requests of a whole run at $size: $queued (queue) + 2 x $stacked (stack) = $requests"
if [ "$queued" -eq 0 ] || [ "$stacked" -eq 0 ]; then
    fail "the trace has no rows of panel 2 or 3"
fi

# expectedPlace N: the request that fails after N met ones, or "" when none fails.
expectedPlace() {
    if [ "$1" -ge "$requests" ]; then echo ""
    elif [ "$1" -lt "$queued" ]; then echo queueAdd
    elif [ $((($1 - queued) % 2)) -eq 0 ]; then echo stackFull
    else echo stackPush
    fi
}

counts=()
a=0 b=1
while [ "$a" -lt "$requests" ]; do
    counts+=("$a")
    next=$((a + b)) a=$b b=$next
done
for boundary in "$queued" "$requests"; do
    counts+=($((boundary - 2)) $((boundary - 1)) "$boundary" $((boundary + 1)))
done
counts+=($((requests * 10)))

checked=0
for n in $(printf '%s\n' "${counts[@]}" | sort -n -u); do
    timeout 60 "$festo" --headless --size $size --fail-node-after "$n" >"$work/out" 2>"$work/err"
    code=$?
    checked=$((checked + 1))
    place=$(expectedPlace "$n")
    [ -s "$work/out" ] && fail "N=$n: stdout expected empty, actual: $(head -c 200 "$work/out")"
    if [ -z "$place" ]; then
        [ "$code" -eq 0 ] || fail "N=$n (no request fails): exit code expected 0, actual $code; stderr: $(tail -n 2 "$work/err")"
        continue
    fi
    [ "$code" -eq 203 ] || fail "N=$n: exit code expected 203, actual $code; stderr: $(tail -n 2 "$work/err")"
    # The last line: a sanitizer build may warn about the deep stack's context switch before it.
    last=$(tail -n 1 "$work/err")
    [ "$last" = "Runtime error 203 at $place" ] ||
        fail "N=$n: last stderr line expected 'Runtime error 203 at $place', actual '$last'"
    lines=$(grep -c -v -e '^==[0-9]*==WARNING: ASan' "$work/err")
    [ "$lines" -eq 1 ] || fail "N=$n: expected the one runtime error line on stderr, actual $lines lines: $(head -n 5 "$work/err")"
done

echo "fault_memory_test: all $checked runs passed"
