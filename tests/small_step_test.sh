#!/usr/bin/env bash
# small_step_test.sh FESTO: the console's small steps (i), headless, driven by key scripts. A run
# taken partly in small steps, in step mode from its start, then going on with g, writes the rows
# (but time_ms) and the screenshot of a fresh run, in turn and in a race; cut short by q, the
# same number of keys has taken fewer steps as small steps than as whole steps (n), so each i
# held the fill at a call, not at a wait. The race runs at max, where every step ties: the lanes
# that wait in step mode as g leaves it each read a key (more g's), which costs no time there.
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

# run ARGS...: festo headless (at most 30 s); $code, and standard output in $work/out.
run() {
    bounded 30 "$festo" --headless "$@" >"$work/out" 2>"$work/err"
    code=$?
}

# keys KEY COUNT: COUNT presses of KEY, 1 ms apart from 1 ms on.
keys() {
    local i list=""
    for ((i = 1; i <= $2; i++)); do list+="$i:$1 "; done
    printf '%s' "$list"
}

# steps PANEL: the steps of that panel in the stats table in $work/out.
steps() { awk -v panel="$1" '$1 == panel { print $3 }' "$work/out"; }

end=200000 # virtual ms: every default run has ended by then

for mode in turn race; do
    testCase=$mode
    extra=()
    [ "$mode" = race ] && extra=(--race --speed max)
    run "${extra[@]}" --trace "$work/$mode-fresh.csv" --screenshot "$work/$mode-fresh.png"
    [ "$code" -eq 0 ] || fail "fresh run: exit code $code: $(head -n 2 "$work/err")"
    run "${extra[@]}" --interactive --step --trace "$work/$mode-small.csv" --screenshot "$work/$mode-small.png" \
        --keys "$(keys i 300)301:g 302:g 303:g 304:g 305:g $end:q"
    [ "$code" -eq 0 ] || fail "small steps: exit code $code: $(head -n 2 "$work/err")"
    cmp -s <(cut -d, -f1-7 "$work/$mode-small.csv") <(cut -d, -f1-7 "$work/$mode-fresh.csv") ||
        fail "the rows differ from a fresh run's: $(diff <(cut -d, -f1-7 "$work/$mode-small.csv") <(cut -d, -f1-7 "$work/$mode-fresh.csv") | head -n 3 | tr '\n' ' ')"
    cmp -s "$work/$mode-small.png" "$work/$mode-fresh.png" || fail "the screenshot differs from a fresh run's"
    rows=$((rows + 1))
done

testCase=held
run --interactive --step --stats --keys "$(keys i 200)201:q"
[ "$code" -eq 0 ] || fail "exit code $code: $(head -n 2 "$work/err")"
small=$(steps 1)
run --interactive --step --stats --keys "$(keys n 200)201:q"
[ "$code" -eq 0 ] || fail "exit code $code: $(head -n 2 "$work/err")"
whole=$(steps 1)
say "200 keys: $small steps in small steps, $whole in whole steps"
[ "$whole" -ge 150 ] || fail "200 n keys took only $whole steps"
if [ "$small" -le 0 ] || [ "$small" -ge $((whole / 2)) ]; then fail "200 i keys took $small steps, whole steps $whole"; fi
rows=$((rows + 1))
endRows
