#!/usr/bin/env bash
# fault_keys_test.sh FESTO: key scripts, hand-picked and random, against whole headless runs at
# 320x200. Each run must end (no hang, no crash) with the exit code that the script implies,
# after exactly the painting steps it implies, each at the virtual time it implies.
#
# What the script implies is worked out here, independently of the program, from the keyboard
# rules and the steps of a run without keys (keys change the timing, never the painting). Its
# trace gives, for every painted pixel or span, the panel and the waits that panel's fill has
# had before it; each fill waits once per row of its panel, 15 ms in panels 1 to 3 and 75 ms
# in panel 4. The rules:
#   - a key is pressed at its time; it waits from the first moment the clock has reached it
#   - each wait of a fill: the wait; then, if a code or a break is waiting, codes are read one
#     by one, 100 ms each, while they are spaces; a read with nothing waiting jumps the clock
#     to the next key of the script
#   - after the last fill the final read takes one code; with the script used up it gets Enter
#   - a read with a break waiting ends the run with 255, also when codes wait before it; the
#     trace then holds the rows painted before the wait in which that read came
#
# Random scripts come from a seed, printed first; FESTO_FAULT_SEED=N repeats a run's scripts,
# FESTO_FAULT_SCRIPTS=N sets how many (default 60).
set -u

festo=${1:?usage: fault_keys_test.sh FESTO_BINARY}
work=$(mktemp -d "${TMPDIR:-/tmp}/festo-keys.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

size=320x200
if ! timeout 60 "$festo" --headless --size $size --trace "$work/plain.csv" >/dev/null 2>"$work/err"; then
    echo "FAIL: the run without keys failed: $(tail -n 3 "$work/err")"
    exit 1
fi
# Each row: its panel and the waits of its fill before it.
tail -n +2 "$work/plain.csv" | cut -d, -f1,2 | tr , ' ' >"$work/rows"
rows=$(wc -l <"$work/rows")
nominal=$(awk '{ s += ($1 == 4 ? 75 : 15) } END { print s }' "$work/rows")
echo "a run without keys: $rows rows, as many waits, $nominal ms in all"

# The codes of a script's key, one line per key: "TIME break" or "TIME CODE [CODE]".
codesOf() {
    local entry time key entries
    read -r -a entries <<<"$1"  # split on blanks only: no glob expansion of keys like "*"
    for entry in "${entries[@]}"; do
        time=${entry%%:*} key=${entry#*:}
        case "$key" in
            break) echo "$time break" ;;
            space) echo "$time 32" ;;
            enter) echo "$time 13" ;;
            esc) echo "$time 27" ;;
            tab) echo "$time 9" ;;
            backspace) echo "$time 8" ;;
            plus) echo "$time 43" ;;
            minus) echo "$time 45" ;;
            up) echo "$time 0 72" ;;
            down) echo "$time 0 80" ;;
            left) echo "$time 0 75" ;;
            right) echo "$time 0 77" ;;
            home) echo "$time 0 71" ;;
            end) echo "$time 0 79" ;;
            pgup) echo "$time 0 73" ;;
            pgdn) echo "$time 0 81" ;;
            ins) echo "$time 0 82" ;;
            del) echo "$time 0 83" ;;
            f[1-9] | f10) echo "$time 0 $((58 + ${key#f}))" ;;
            ?) echo "$time $(printf '%d' "'$key")" ;;
            *) echo "codesOf: no codes known for '$key'" >&2; return 1 ;;
        esac
    done
}

# expectRun KEYS_FILE: "EXIT ROWS" then the clock at each row painted.
expectRun() {
    awk -v keysFile="$1" '
        BEGIN {
            n = 0
            while ((getline line < keysFile) > 0) {
                k = split(line, f, " ")
                at[n] = f[1] + 0; isBreak[n] = (f[2] == "break"); codeCount[n] = k - 1
                for (i = 2; i <= k; ++i) code[n, i - 1] = f[i] + 0
                ++n
            }
            next_ = 0; head = 0; tail = 0; clock = 0; broken = 0; made = 0
        }
        {
            ++rowCount; ++rowsOf[$1]; rowPanel[rowCount] = $1; rowStep[rowCount] = $2
        }
        function deliver(   i) {
            for (; next_ < n && at[next_] <= clock; ++next_) {
                if (isBreak[next_]) broken = 1
                for (i = 1; i <= codeCount[next_]; ++i) queue[tail++] = code[next_, i]
            }
        }
        function waiting() { return broken || head < tail }
        # Ends inside wait number `made` + 1 (or after all of them): the rows painted after at
        # most `made` waits are there.
        function finish(exitCode,   r, g, shown) {
            shown = 0
            for (r = 1; r <= rowCount; ++r) {
                g = firstWaitOf[rowPanel[r]] + rowStep[r]
                if (g > made) break
                times[++shown] = clockAfter[g]
            }
            print exitCode, shown
            for (r = 1; r <= shown; ++r) print times[r]
            ended = 1
            exit
        }
        function readKey() {
            deliver()
            if (!waiting()) {
                if (next_ == n) queue[tail++] = 13
                else { if (at[next_] > clock) clock = at[next_]; deliver() }
            }
            if (broken) finish(255)
            return queue[head++]
        }
        function pace(ms,   key) {
            clock += ms; deliver()
            if (!waiting()) return
            do { key = readKey(); clock += 100; deliver() } while (key == 32)
        }
        END {
            if (ended) exit
            for (p = 1; p <= 4; ++p) firstWaitOf[p] = p == 1 ? 0 : firstWaitOf[p - 1] + rowsOf[p - 1]
            clockAfter[0] = 0
            for (p = 1; p <= 4; ++p)
                for (k = 0; k < rowsOf[p]; ++k) { pace(p == 4 ? 75 : 15); clockAfter[++made] = clock }
            readKey()
            finish(0)
        }
    ' "$work/rows"
}

# check NAME SCRIPT: one run of the script against its expectation.
runs=0
check() {
    local name=$1 script=$2
    runs=$((runs + 1))
    if ! codesOf "$script" >"$work/keys"; then
        fail "$name: the test cannot read its own script '$script'"
        return
    fi
    expectRun "$work/keys" >"$work/expected"
    local expectedCode expectedRows
    read -r expectedCode expectedRows <"$work/expected"
    rm -f "$work/trace.csv"
    timeout 30 "$festo" --headless --size $size --keys "$script" --trace "$work/trace.csv" \
        >"$work/out" 2>"$work/err"
    local code=$?
    local what="$name --keys \"$script\""
    if [ "$code" -eq 124 ]; then
        fail "$what: still running after 30 s (a hang)"
        return
    fi
    if [ "$code" -ne "$expectedCode" ]; then
        fail "$what: exit code expected $expectedCode, actual $code; stderr: $(tail -n 3 "$work/err")"
        return
    fi
    local rowsMade
    rowsMade=$(($(wc -l <"$work/trace.csv") - 1))
    [ "$rowsMade" -eq "$expectedRows" ] || fail "$what: trace rows expected $expectedRows, actual $rowsMade"
    tail -n +2 "$work/expected" >"$work/expected-times"
    tail -n +2 "$work/trace.csv" | cut -d, -f8 >"$work/times"
    if ! cmp -s "$work/expected-times" "$work/times"; then
        local row
        row=$(diff "$work/expected-times" "$work/times" | head -n 1)
        fail "$what: row times differ from the expected ones (first difference, expected < > actual: $row)"
    fi
    [ -s "$work/out" ] && fail "$what: stdout expected empty, actual: $(head -c 200 "$work/out")"
    grep -v -q -e '^==[0-9]*==WARNING: ASan' "$work/err" && fail "$what: stderr expected empty, actual: $(head -n 3 "$work/err")"
    counts[$code]=$((${counts[$code]:-0} + 1))
}
declare -a counts

# Hand-picked: the edges of the rules above. $end is the time of the final read in a run
# without keys.
end=$nominal
cases=(
    "break-at-once|0:break"
    "break-at-the-final-read|$end:break"
    "break-after-the-end-nothing-before|$((end + 5000)):break"
    "letter-waits-at-the-end-break-later|$((end - 1)):a $((end + 1)):break"
    "letter-then-break-after-the-end|$((end + 10)):a $((end + 20)):break"
    "letter-and-break-together-after-the-end|$((end + 10)):a $((end + 10)):break"
    "pause-then-break|1000:space 9000:break"
    "pause-ended-by-a-cursor-key|1000:space 2000:up"
    "break-behind-waiting-letters|100:a 100:b 100:c 101:break"
    "space-at-the-final-read|$((end + 1)):space"
    "cursor-key-at-the-final-read|$end:f10 $((end + 1)):break"
    "spaces-in-a-row|10:space 20:space 30:space 40:x"
    "keys-faster-than-steps|0:a 0:b 0:c 0:d 0:e 0:f 0:g 0:h 0:i 0:j"
    "pause-in-the-span-fill|$((end - 300)):space $((end + 700)):q"
)
for entry in "${cases[@]}"; do
    check "${entry%%|*}" "${entry#*|}"
done

# Random: mostly spaces, characters and two-code keys, sometimes a break, at times up to a
# little past the end of a run without keys; some keys share their time with the one before.
seed=${FESTO_FAULT_SEED:-$(( $(date +%s) % 1000000 ))}
scriptCount=${FESTO_FAULT_SCRIPTS:-60}
echo "random key scripts: seed $seed (FESTO_FAULT_SEED=$seed repeats them), $scriptCount scripts"
RANDOM=$seed
characters='abcdefghijklmnopqrstuvwxyzABCXYZ0123456789!#$%&()*+,-./:;<=>?@[]^_{|}~'
namedKeys=(enter esc tab backspace plus minus up down left right home end pgup pgdn ins del f1 f2 f5 f10)
# randomKey: sets key. (Not by $(...): a subshell would not advance this shell's RANDOM.)
randomKey() {
    local pick=$((RANDOM % 100))
    if [ "$pick" -lt 30 ]; then key=space
    elif [ "$pick" -lt 60 ]; then key=${characters:$((RANDOM % ${#characters})):1}
    elif [ "$pick" -lt 92 ]; then key=${namedKeys[RANDOM % ${#namedKeys[@]}]}
    else key=break
    fi
}
for ((i = 1; i <= scriptCount; ++i)); do
    keyCount=$((RANDOM % 9)) script="" times=()
    for ((k = 0; k < keyCount; ++k)); do times+=($(((RANDOM * 32768 + RANDOM) % (end + 3000)))); done
    time=0
    for t in $(printf '%s\n' "${times[@]}" | sort -n); do
        [ $((RANDOM % 7)) -eq 0 ] || time=$t  # else the same time as the key before
        randomKey
        script+="$time:$key "
    done
    check "random-$i" "${script% }"
done

# Key times at the clock's limit (2^63 - 1): the virtual clock jumps there and goes on counting,
# never round past 2^64, so the trace's times never go back (sort -C compares them exactly).
for script in "0:space 9223372036854775000:b" "0:space 9223372036854775807:b" \
    "9223372036854775807:a 9223372036854775807:b"; do
    runs=$((runs + 1))
    timeout 30 "$festo" --headless --size $size --keys "$script" --trace "$work/trace.csv" >"$work/out" 2>"$work/err"
    code=$?
    [ "$code" -eq 0 ] || fail "--keys \"$script\": exit code expected 0, actual $code; stderr: $(tail -n 2 "$work/err")"
    tail -n +2 "$work/trace.csv" | cut -d, -f8 >"$work/times"
    sort -n -C "$work/times" || fail "--keys \"$script\": trace times go back: $(sort -n -c "$work/times" 2>&1)"
    [[ "$script" == 0:space* ]] && ! grep -q '^92233720368547' "$work/times" &&
        fail "--keys \"$script\": no trace time after the paused key's time"
done

echo "runs: $runs; ended with 0: ${counts[0]:-0}, with 255: ${counts[255]:-0}"
if [ "$failures" -ne 0 ]; then
    echo "fault_keys_test: $failures failure(s) (seed $seed)"
    exit 1
fi
echo "fault_keys_test: all runs ended as their scripts imply"
