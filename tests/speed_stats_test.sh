#!/usr/bin/env bash
# speed_stats_test.sh FESTO: the pace options and --stats on whole headless runs.
#   - a run with no options paints what it always did, when it always did: its trace is
#     byte for byte the one kept in tests/golden (320x200, also with keys other than + and -),
#     and at 640x480 it has the checksum of the trace made before the speed existed
#   - at every speed and in step mode the same pixels are painted in the same order
#   - --speed refuses anything but the factors it names, with one line and exit code 2
#   - the numbers of --stats agree with the trace: steps, pixels, spans, reads, plots, peak
#     waiting and paced time of each panel, derived here from the trace's rows alone; at the
#     normal end and after a break, as a table and as CSV
#   - step mode: with no keys the run still ends; each key is one step; g goes on paced
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

golden=$(cd "$(dirname "$0")" && pwd)/golden

# run ARGS...: festo headless at 320x200 (at most 60 s), leaving $code, $work/out, $work/err.
run() {
    bounded 30 "$festo" --headless --size 320x200 "$@" >"$work/out" 2>"$work/err"
    code=$?
}
# runCase "ARG|ARG|..." ARGS...: run with the arguments of a case (split at "|") and ARGS.
runCase() {
    local -a argv=()
    [ -n "$1" ] && IFS='|' read -r -a argv <<<"$1"
    shift
    run "${argv[@]}" "$@"
}

# ---- the default run is unchanged
goldenKeys="100:a 3000:space 5000:b 7000:left 9000:space 9001:space 12000:f1 20000:x 20001:y"
run --trace "$work/plain.csv"
cmp -s "$work/plain.csv" "$golden/trace_320x200.csv" || fail "the default trace differs from tests/golden/trace_320x200.csv"
run --trace "$work/keys.csv" --keys "$goldenKeys"
cmp -s "$work/keys.csv" "$golden/trace_320x200_keys.csv" || fail "the keyed trace differs from tests/golden/trace_320x200_keys.csv"
bounded 30 "$festo" --headless --trace "$work/vga.csv" >/dev/null 2>&1
sum=$(sha256sum <"$work/vga.csv" | cut -d' ' -f1)
[ "$sum" = 5e9770c301e597738427e4a4879d735623c56d60a6229536b13888a96494c43c ] ||
    fail "the default 640x480 trace has changed (sha256 $sum)"

# ---- the same painting at every speed
cut -d, -f1-7 "$work/plain.csv" >"$work/painting"
for args in "--speed|1/8" "--speed|0.5" "--speed|2" "--speed|64" "--speed|max" "--step" \
    "--keys|0:plus 0:plus 3000:minus 9000:plus" "--step|--keys|10:a 20:b 30:g"; do
    runCase "$args" --trace "$work/t.csv"
    [ "$code" -eq 0 ] || fail "$args: exit code expected 0, got $code: $(head -n 2 "$work/err")"
    cut -d, -f1-7 "$work/t.csv" | cmp -s - "$work/painting" || fail "$args: other pixels or another order"
done

# ---- --speed: names and factors only
for bad in 0 3 128 1/16 fast -1 "" MAX 0.3; do
    run --speed "$bad"
    expected="festo: --speed $bad: expected 1/8, 1/4, 1/2, 1, 2, 4, 8, 16, 32, 64 or max"
    [ "$code" -eq 2 ] || fail "--speed '$bad': exit code expected 2, got $code"
    [ "$(cat "$work/err")" = "$expected" ] || fail "--speed '$bad': stderr '$(cat "$work/err")'"
    [ -s "$work/out" ] && fail "--speed '$bad': stdout not empty"
done
run --speed 0.125 --trace "$work/t.csv"
[ "$(tail -n 1 "$work/t.csv" | cut -d, -f8)" = $((17535 * 8)) ] || fail "--speed 0.125: the last row not at 8 times 17535 ms"

# ---- the trace's times follow the scaled clock
# times ARGS...: the time_ms column of a run.
times() {
    run "$@" --trace "$work/t.csv"
    tail -n +2 "$work/t.csv" | cut -d, -f8 | tr '\n' ' '
}
plainTimes=$(tail -n +2 "$work/plain.csv" | cut -d, -f8)
# Every time halved, with a decimal where it is odd.
halved=$(echo "$plainTimes" | awk '{ t = $1 / 2; printf "%s ", (t == int(t) ? t : sprintf("%.1f", t)) }')
[ "$(times --speed 2)" = "$halved" ] || fail "--speed 2: the times are not the default ones halved"
[ "$(times --speed max)" = "$(echo "$plainTimes" | awk '{ printf "0 " }')" ] || fail "--speed max: some time is not 0"
[ "$(times --step)" = "$(echo "$plainTimes" | awk '{ printf "0 " }')" ] || fail "--step without keys: some time is not 0"
# Step mode with keys: the waits are the keys' times until g, then 15 ms each.
[ "$(times --step --keys "100:a 200:b 300:g" | cut -d' ' -f1-6)" = "0 100 200 315 330 345" ] ||
    fail "--step with keys: times $(times --step --keys "100:a 200:b 300:g" | cut -d' ' -f1-6)"
run --step --keys "100:a 200:break" --trace "$work/t.csv" --stats
[ "$code" -eq 255 ] || fail "a break in step mode: exit code expected 255, got $code"
# The seed, the step of "a", then the break at the second step's key. The keys held the fill
# all of its 200 ms: the wait for "a", and the wait the break ended.
[ "$(wc -l <"$work/t.csv")" -eq 3 ] || fail "a break in step mode: trace rows $(($(wc -l <"$work/t.csv") - 1)), expected 2"
[ "$(sed -n 2p "$work/out" | awk '{ print $1, $2, $3, $(NF - 2), $NF }')" = "1 fillRecursive 2 200 200" ] ||
    fail "a break in step mode: stats $(sed -n 2p "$work/out")"

# ---- --stats against the trace
# expectedStats TRACE WAIT STATS: the CSV that --stats must write for a run that ended normally, derived
# from its trace alone. Each painted pixel of panels 1 to 3 is one step (its pace) and costs
# four reads; a span of n rows is one step, n + 1 reads in its scans and 2n in its looks, and
# a band 3 pixels wide; the most points waiting is the trace's depth. A panel's paced time is
# the time from its first row to the next panel's (the clock moves only in pace); the last
# panel's ends one wait of 75 ms (scaled) after its last row, when no key is read there. The
# time keys held a panel (its last column) is taken from the stats file, as the stack is: it is
# checked on its own below.
expectedStats() {
    awk -F, -v spanWait="$2" '
        FNR == NR { if (FNR > 1) { stack[$1] = $10; held[$1] = $11 }; next }
        FNR == 1 { next }
        {
            p = $1; ++rows[p]; if ($7 > peak[p]) peak[p] = $7
            if (!(p in first)) first[p] = $8
            last[p] = $8
            if ($5 != "") { n = $6 - $5 + 1; band[p] += 3 * n; spanReads[p] += 3 * n + 1 }
        }
        END {
            print "panel,fill,steps,pixels,spans,fillable_reads,plots,peak_waiting,time_ms,stack_per_level,held_ms"
            split("fillRecursive fillByQueue fillByStack fillSpans", name, " ")
            for (p = 1; p <= 4; ++p) {
                end = p < 4 ? first[p + 1] : last[p] + spanWait
                t = sprintf("%.3f", end - first[p]); sub(/0+$/, "", t); sub(/\.$/, "", t)
                # The stack a level takes depends on the build: taken from the stats file itself.
                if (p < 4) printf "%d,%s,%d,%d,0,%d,%d,%d,%s,%s,%s\n", p, name[p], rows[p], rows[p], 4 * rows[p], rows[p], peak[p], t, stack[p], held[p]
                else printf "%d,%s,%d,%d,%d,%d,0,%d,%s,%s,%s\n", p, name[p], rows[p], band[p], rows[p], spanReads[p], peak[p], t, stack[p], held[p]
            }
        }' "$3" "$1"
}
# The keys are read before panel 4, and leave the speed at 2.
for args in "" "--speed|2" "--speed|1/4" "--speed|8" "--keys|100:a 3000:space 5000:b 9000:minus 12000:plus 15000:plus"; do
    runCase "$args" --trace "$work/t.csv" --stats "$work/stats.csv"
    [ "$code" -eq 0 ] || fail "--stats $args: exit code expected 0, got $code"
    [ -s "$work/out" ] && fail "--stats FILE $args: stdout expected empty"
    case "$args" in
        *"|2" | *plus*) spanWait=37.5 ;; *"1/4") spanWait=300 ;; *"|8") spanWait=9.375 ;;
        *) spanWait=75 ;;
    esac
    expectedStats "$work/t.csv" "$spanWait" "$work/stats.csv" >"$work/expected.csv"
    # The recursive fills measure the stack a level takes; the container fills have none.
    [ "$(cut -d, -f10 "$work/stats.csv" | tail -n +2 | awk '{ print ($1 > 0) }' | tr -d '\n')" = 1001 ] ||
        fail "--stats $args: stack per level $(cut -d, -f10 "$work/stats.csv" | tr '\n' ' ')"
    # Keys hold the panels that read them (the letters' and the speed keys' reads, the pause):
    # panels 1 to 3 here; without keys nothing is held.
    case "$args" in *keys*) heldPanels=1110 ;; *) heldPanels=0000 ;; esac
    [ "$(cut -d, -f11 "$work/stats.csv" | tail -n +2 | awk '{ print ($1 > 0) }' | tr -d '\n')" = "$heldPanels" ] ||
        fail "--stats $args: held $(cut -d, -f11 "$work/stats.csv" | tr '\n' ' ')"
    if ! cmp -s "$work/expected.csv" "$work/stats.csv"; then
        fail "--stats $args: the CSV disagrees with the trace: $(diff "$work/expected.csv" "$work/stats.csv" | head -n 4 | tr '\n' ' ')"
    fi
    # The table holds the same numbers.
    runCase "$args" --stats
    tail -n +2 "$work/out" | awk '{ $1 = $1; gsub(/ /, ","); print }' >"$work/table.csv"
    tail -n +2 "$work/stats.csv" | cmp -s - "$work/table.csv" || fail "--stats $args: the table differs from the CSV"
done

# After a break in panel 2 (at 6000 ms): panel 1 complete, panel 2 up to the break, the rest 0.
run --keys "6000:break" --trace "$work/t.csv" --stats "$work/stats.csv"
[ "$code" -eq 255 ] || fail "a break with --stats: exit code expected 255, got $code"
expectedStats "$work/t.csv" 0 "$work/stats.csv" | sed -n 2p >"$work/expected.csv"
sed -n 2p "$work/stats.csv" | cmp -s - "$work/expected.csv" || fail "after a break, panel 1: $(sed -n 2p "$work/stats.csv")"
panel2=$(sed -n 3p "$work/stats.csv")
rows2=$(grep -c '^2,' "$work/t.csv")
first2=$(grep -m 1 '^2,' "$work/t.csv" | cut -d, -f8)
# The last step of panel 2 reads the break as its wait ends: its paint came just before.
lastStep2=$(grep '^2,' "$work/t.csv" | tail -n 1 | cut -d, -f2)
case "$panel2" in
    "2,fillByQueue,$((lastStep2 + 1)),$rows2,0,$((4 * lastStep2)),$rows2,"*",$((6000 - first2)),0,0") ;;
    *) fail "after a break, panel 2: $panel2 (rows $rows2, last step $lastStep2, first at $first2)" ;;
esac
[ "$(sed -n 4,5p "$work/stats.csv" | cut -d, -f3- | sort -u)" = "0,0,0,0,0,0,0,0,0" ] || fail "after a break, panels 3 and 4 not 0"

# The table after a break goes to stdout; an unwritable CSV is refused before anything runs.
run --keys "100:break" --stats
if [ "$code" -ne 255 ] || [ "$(wc -l <"$work/out")" -ne 5 ]; then
    fail "a break with --stats: no table on stdout (code $code)"
fi
run --stats "$work/missing/stats.csv" --screenshot "$work/never.png"
if [ "$code" -ne 2 ] || [ "$(wc -l <"$work/err")" -ne 1 ]; then
    fail "an unwritable --stats: exit $code, stderr $(cat "$work/err")"
fi
[ -e "$work/never.png" ] && fail "an unwritable --stats still drew the screen"
run --stats ""
if [ "$code" -ne 2 ] || [ "$(cat "$work/err")" != "festo: --stats: no file name given" ]; then
    fail "--stats '': exit $code, stderr $(cat "$work/err")"
fi

echo "$testName: all passed"
