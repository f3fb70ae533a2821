#!/usr/bin/env bash
# fault_options_test.sh FESTO: command lines that festo must refuse before it draws anything.
#
# Each row: exit code 2, stdout empty, exactly one stderr line that names the bad value (and,
# for a path, why it cannot be written), and the folder that the paths point into exactly as it
# was: no new file, no temporary, no existing file truncated or replaced. Rows: malformed
# --size and --keys values (C0 and C1 controls in them shown escaped); a value that is another
# option (--screenshot --race), or for a file option begins with "-"; --screenshot and --trace paths that cannot be written (an empty
# name, a missing folder, a directory, a path through a regular file, a read-only file system,
# a file system that takes no new files, a full device; a screenshot over a FIFO or a device); and a good path beside a bad value, whose file must
# not be touched either. cli_test.sh has the basic cases of each; these are the rest.
#
# The read-only rows need a read-only mount: a tmpfs mounted read-only in a mount namespace of
# its own (unshare, as root or in a user namespace), so nothing stays mounted if the test dies.
# Where that cannot be made, those rows are skipped and named in the last line (skipRow).
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

# The folder the paths point into: a subfolder, a regular file, and an earlier screenshot
# and trace that a refused run must leave as they are.
target=$work/target
mkdir -p "$target/dir"
echo "a regular file" >"$target/file.txt"
echo "an earlier screenshot" >"$target/keep.png"
echo "an earlier trace" >"$target/keep.csv"
# Not regular files: a screenshot is written beside its target and renamed over it, which
# would replace these instead of writing into them (a link here, so that a program that still
# did so would replace the link, not the device).
mkfifo "$target/pipe"
ln -s /dev/null "$target/null-device"

# snapshot DIR: every entry under DIR, hidden ones included, with its size and content hash.
snapshot() {
    (cd "$1" && find . -mindepth 1 -printf '%p %y %s\n' | sort &&
        find . -type f -exec md5sum {} + | sort)
}

# expectRefused NAME PATTERN ARGS...: the row's checks; PATTERN is a glob for the stderr line
# after "festo: ". Runs in $target, so relative paths land there.
expectRefused() {
    local name=$1 pattern=$2
    shift 2
    rows=$((rows + 1))
    local before
    before=$(snapshot "$target")
    (cd "$target" && bounded 30 "$festo" "$@" >"$work/out" 2>"$work/err")
    local code=$?
    checkRefusal "$name" "$pattern" "$code" "$before" "$(snapshot "$target")"
}

# checkRefusal NAME PATTERN CODE SNAPSHOT_BEFORE SNAPSHOT_AFTER: reads $work/out and $work/err.
checkRefusal() {
    local name=$1 pattern=$2 code=$3
    local lines line
    lines=$(wc -l <"$work/err")
    line=$(head -n 1 "$work/err")
    [ "$code" -eq 2 ] || fail "$name: exit code expected 2, actual $code"
    [ -s "$work/out" ] && fail "$name: stdout expected empty, actual: $(head -c 200 "$work/out")"
    [ "$lines" -eq 1 ] || fail "$name: stderr expected 1 line, actual $lines: $(head -n 4 "$work/err")"
    # shellcheck disable=SC2053 # a glob on purpose
    [[ "$line" == "festo: "$pattern ]] || fail "$name: stderr expected 'festo: $pattern', actual '$line'"
    if [ "$4" != "$5" ]; then
        echo "$name: the target folder, before < > after:"
        diff <(echo "$4") <(echo "$5") | sed 's/^/    /'
        fail "$name: the target folder changed (see above)"
    fi
}

# Malformed values (each given with a good --trace of an existing file, which must stay).
trace=(--trace keep.csv)
while IFS='|' read -r name pattern value; do
    expectRefused "$name" "$pattern" --headless --size "$value" "${trace[@]}"
done <<'EOF'
size-no-height|--size 640x: expected WIDTHxHEIGHT*|640x
size-no-width|--size x480: expected WIDTHxHEIGHT*|x480
size-empty|--size : expected WIDTHxHEIGHT*|
size-three-numbers|--size 640x480x2: expected WIDTHxHEIGHT*|640x480x2
size-plus-sign|--size +640x480: expected WIDTHxHEIGHT*|+640x480
size-blank-inside|--size 640 x480: expected WIDTHxHEIGHT*|640 x480
size-leading-blank|--size  640x480: expected WIDTHxHEIGHT*| 640x480
size-fraction|--size 640.5x480: expected WIDTHxHEIGHT*|640.5x480
size-zero|--size 0x0: width must be 320 to 7680 and height 200 to 4320|0x0
size-huge-number|--size 99999999999999999999x480: width must be*|99999999999999999999x480
EOF
while IFS='|' read -r name pattern value; do
    expectRefused "$name" "$pattern" --headless --keys "$value" "${trace[@]}"
done <<'EOF'
keys-no-colon|--keys: "5000": expected TIME:KEY*|5000
keys-no-time|--keys: ":a": missing time*|:a
keys-no-key|--keys: "5000:": missing key*|5000:
keys-swapped|--keys: "a:5000": time "a" is not a whole number*|a:5000
keys-negative-time|--keys: "-5:a": time "-5" is not a whole number*|-5:a
keys-fraction|--keys: "1.5:a": time "1.5" is not a whole number*|1.5:a
keys-time-past-64-bits|--keys: "18446744073709551616:a": time * is too large*|18446744073709551616:a
keys-time-past-the-clock|--keys: "9223372036854776:a": time * is too large (at most 9223372036854775)|9223372036854776:a
keys-time-near-2-64|--keys: "18446744073709551615:a": time * is too large*|0:a 18446744073709551615:a
keys-out-of-order|--keys: "4000:b": time 4000 is before the previous key's 5000|5000:a 4000:b
keys-unknown-name|--keys: "10:spacebar": unknown key "spacebar"|0:a 10:spacebar
keys-two-letters|--keys: "10:ab": unknown key "ab"|10:ab
keys-not-ascii|--keys: "10:é": unknown key "é"|10:é
keys-bad-after-good|--keys: "20:nosuchkey": unknown key*|0:space 10:a 20:nosuchkey 30:b
EOF
# Values with line ends, escape and control bytes: one line still, the bytes shown escaped.
expectRefused size-newline-in-value '--size 640\\nx480: expected WIDTHxHEIGHT*' --headless --size $'640\nx480'
expectRefused keys-escape-in-value '--keys: "10:\\x1b*2J": unknown key "\\x1b*2J"' --headless --keys $'10:\e[2J'
expectRefused keys-bell-and-delete '--keys: "10:\\x07\\x7f": unknown key*' --headless --keys $'10:\a\x7f'
expectRefused screenshot-newline-in-name '--screenshot: *missing/a\\nb.png*No such file or directory' --headless --screenshot $'missing/a\nb.png'
expectRefused trace-escape-in-name '--trace: *missing/\\x1b*No such file or directory' --headless --trace $'missing/\e]0;title\a'
expectRefused unknown-option-with-newline '*\\n*' --headless $'--bad\noption'
# The C1 controls (0x9b is a CSI for a terminal that reads 8-bit controls), bare or as the
# characters U+0080..U+009F, are escaped; a UTF-8 character with such a byte inside is not.
expectRefused size-c1-csi-in-value '--size 640\\x9b2Jx480: expected WIDTHxHEIGHT*' --headless --size $'640\x9b2Jx480'
expectRefused size-c1-character-in-value '--size 640\\xc2\\x9bx480: expected WIDTHxHEIGHT*' --headless --size $'640\xc2\x9bx480'
expectRefused keys-utf-8-with-0x9b-inside '--keys: "10:ě": unknown key "ě"' --headless --keys '10:ě'
expectRefused keys-latin-1-byte '--keys: "10:'$'\xe9''": unknown key*' --headless --keys $'10:\xe9'
expectRefused size-twice "--size: *" --headless --size 640x480 --size 320x200 "${trace[@]}"
expectRefused keys-twice "--keys: *" --headless --keys 0:a --keys 0:b "${trace[@]}"

# A value is never another option: each of these once ran and wrote a file named after the
# option it swallowed. A file whose name begins with "-" is named ./-name or --option=-name.
while IFS='|' read -r name pattern args; do
    # shellcheck disable=SC2086 # the row's words, split on purpose
    expectRefused "$name" "$pattern" --headless --size 320x200 $args
done <<'EOF'
screenshot-takes-an-option|--screenshot needs a file name; --race is an option|--screenshot --race
plot-takes-an-option|--plot needs a file name; --stats is an option|--plot --stats
trace-takes-an-option-with-value|--trace needs a file name; --speed=max is an option|--trace --speed=max
record-takes-help|--record needs a file name; --help is an option|--record --help
screenshot-takes-a-mistyped-option|--screenshot needs a file name; --raec looks like an option (a file of that name: ./--raec or --screenshot=--raec)|--screenshot --raec
trace-takes-the-end-of-options|--trace needs a file name; -- looks like an option*|--trace --
speed-takes-an-option|--speed needs a value; --race is an option|--speed --race --trace keep.csv
scene-takes-an-option|--scene needs a value; --trace is an option|--scene --trace keep.csv
stats-empty-after-equals|--stats: no file name given|--stats= --trace keep.csv
EOF
expectRefused stats-empty-name "--stats: no file name given" --headless --size 320x200 --stats "" --trace keep.csv

# Paths that cannot be written, for each output option; the other option names a good new file
# (which must not appear) or the earlier one (which must stay).
for option in --screenshot --trace; do
    case $option in
        --screenshot) other=(--trace new.csv) ;;
        --trace) other=(--screenshot new.png) ;;
    esac
    while IFS='|' read -r name pattern path; do
        expectRefused "$option-$name" "$pattern" --headless "$option" "$path" "${other[@]}"
    done <<EOF
missing-folder|*missing/deeper/x*No such file or directory|missing/deeper/x
a-directory|*dir*Is a directory|dir
a-directory-with-slash|*dir/*Is a directory|dir/
through-a-file|*file.txt/x*Not a directory|file.txt/x
absolute-missing-folder|*$target/missing/x*No such file or directory|$target/missing/x
no-new-files-there|*/proc/self/festo-x*|/proc/self/festo-x
EOF
done
expectRefused screenshot-empty-name "--screenshot: no file name given" --headless --screenshot "" --trace new.csv
expectRefused trace-empty-name "--trace: no file name given" --headless --trace "" --screenshot new.png
expectRefused screenshot-to-a-fifo-nobody-reads "*pipe*no process is reading it" --headless --screenshot pipe
expectRefused trace-to-a-fifo-nobody-reads "*pipe*no process is reading it" --headless --trace pipe
expectRefused trace-on-a-full-device "*/dev/full*No space left on device*" --headless --trace /dev/full --screenshot new.png
expectRefused screenshot-missing-beside-good-trace "*missing/x.png*" --headless --screenshot missing/x.png --trace keep.csv
expectRefused trace-missing-beside-good-screenshot "*missing/x.csv*" --headless --trace missing/x.csv --screenshot keep.png
expectRefused record-missing-beside-good-trace "--record: *missing/x.gif*" --headless --record missing/x.gif --trace keep.csv
expectRefused plot-missing-beside-good-record "--plot: *missing/x.png*" --headless --plot missing/x.png --record keep.gif
expectRefused record-and-screenshot-one-file "*same*" --headless --record one.png --screenshot one.png
expectRefused record-empty-name "--record: no file name given" --headless --record "" --plot new.png

# Standard streams closed or full. Each row: a command line with its redirections, the exit
# code, and the stderr line expected (a glob; empty: none), run in $target, whose files must
# stay as they are (a trace some rows write to new.csv is checked, then removed).
while IFS='|' read -r name want pattern command; do
    rows=$((rows + 1))
    before=$(snapshot "$target")
    (cd "$target" && eval "bounded 30 \"\$festo\" $command") 2>"$work/err"
    code=$?
    line=$(head -n 1 "$work/err")
    [ "$code" -eq "$want" ] || fail "$name: exit code expected $want, actual $code; stderr: $(head -n 3 "$work/err")"
    if [ -n "$pattern" ]; then
        # shellcheck disable=SC2053 # a glob on purpose
        [[ "$line" == $pattern ]] || fail "$name: stderr expected '$pattern', actual '$line'"
    else
        [ -s "$work/err" ] && fail "$name: stderr expected empty, actual '$line'"
    fi
    if [ -e "$target/new.csv" ]; then
        grep -q "Runtime error" "$target/new.csv" && fail "$name: a message landed in the trace"
        rm -f "$target/new.csv"
    fi
    [ "$before" = "$(snapshot "$target")" ] || fail "$name: the target folder changed"
done <<'EOF'
help-to-a-full-device|2|festo: cannot write to standard output: No space left on device|--help >/dev/full
version-to-a-full-device|2|festo: cannot write to standard output: No space left on device|--version >/dev/full
help-stdout-closed|2|festo: cannot write to standard output: it is closed|--help >&-
version-stdout-closed|2|festo: cannot write to standard output: it is closed|--version >&-
screenshot-to-closed-stdout|2|festo: --screenshot: cannot write screenshot "-": standard output is closed|--headless --size 320x200 --screenshot - >&-
trace-to-full-stdout|2|festo: --trace: cannot write trace "-": No space left on device|--headless --size 320x200 --trace - >/dev/full
stderr-closed-runtime-error|203||--headless --size 320x200 --trace new.csv --fail-node-after 10 2>&- >/dev/null
stderr-closed-bad-option|2||--size 1x1 --trace new.csv 2>&-
all-closed-normal-run|0||--headless --size 320x200 --trace new.csv <&- >&- 2>&-
EOF

# Key times at the clock's limit are taken: the virtual clock jumps there and goes on counting,
# never round, so the trace's times never go back (sort -C compares them exactly).
for script in "0:space 9223372036854000:b" "0:space 9223372036854775:b" \
    "9223372036854775:a 9223372036854775:b"; do
    rows=$((rows + 1))
    bounded 30 "$festo" --headless --size 320x200 --keys "$script" --trace "$work/times.csv" >"$work/out" 2>"$work/err"
    code=$?
    [ "$code" -eq 0 ] || fail "--keys \"$script\": exit code expected 0, actual $code; stderr: $(tail -n 2 "$work/err")"
    tail -n +2 "$work/times.csv" | cut -d, -f8 >"$work/times"
    sort -n -C "$work/times" || fail "--keys \"$script\": trace times go back: $(sort -n -c "$work/times" 2>&1)"
    [[ "$script" == 0:space* ]] && ! grep -q "^9223372036854" "$work/times" &&
        fail "--keys \"$script\": no trace time after the paused key's time"
    rm -f "$work/times.csv"
done

# Read-only: a tmpfs with an earlier screenshot and trace in it, remounted read-only, in a
# mount namespace that ends with the command.
readOnlyRow() {
    local name=$1 pattern=$2
    shift 2
    rows=$((rows + 1))
    local ro=$work/ro
    mkdir -p "$ro"
    # The whole row runs inside the namespace; its results come back through files in $work.
    # shellcheck disable=SC2016 # expanded by the inner shell, from its environment
    local inner='
        mount -t tmpfs -o size=1m tmpfs "$ro" || exit 90
        echo "an earlier screenshot" >"$ro/old.png" && echo "an earlier trace" >"$ro/old.csv" || exit 90
        mount -o remount,ro "$ro" || exit 90
        snapshot "$ro" >"$work/ro-before"
        (cd "$ro" && timeout -k 5 30 "$festo" "$@" >"$work/out" 2>"$work/err")
        echo $? >"$work/ro-code"
        snapshot "$ro" >"$work/ro-after"'
    local namespace=(unshare --mount)
    [ "$(id -u)" -eq 0 ] || namespace=(unshare --mount --map-root-user)
    rm -f "$work/ro-code"
    if ! ro=$ro work=$work festo=$festo "${namespace[@]}" bash -c "$(declare -f snapshot); $inner" \
        _ "$@" 2>"$work/ro-setup"; then
        [ -s "$work/ro-code" ] || {
            skipRow "$name" "no read-only mount here: $(head -n 1 "$work/ro-setup")"
            return
        }
    fi
    checkRefusal "$name" "$pattern" "$(cat "$work/ro-code")" "$(cat "$work/ro-before")" "$(cat "$work/ro-after")"
}
readOnlyRow screenshot-read-only-new "*Read-only file system" --headless --screenshot new.png
readOnlyRow screenshot-read-only-existing "*Read-only file system" --headless --screenshot old.png
readOnlyRow trace-read-only-new "*Read-only file system" --headless --trace new.csv
readOnlyRow trace-read-only-existing "*Read-only file system" --headless --trace old.csv --screenshot old.png

endRows
