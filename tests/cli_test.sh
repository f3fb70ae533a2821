#!/usr/bin/env bash
# cli_test.sh FESTO: process-level tests of the festo program: exit codes, one-line messages,
# --help/--version, a headless run's screenshot, and the window back end without a display.
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

# run ARGS...: runs festo (at most 30 s), leaving $code, $out and $err.
run() {
    bounded 30 "$festo" "$@" >"$work/out" 2>"$work/err"
    code=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}

# expect_error EXPECTED_LINE ARGS...: exit code 2, nothing on stdout, exactly EXPECTED_LINE on stderr.
expect_error() {
    local expected=$1
    shift
    run "$@"
    local lines
    lines=$(wc -l <"$work/err")
    [ "$code" -eq 2 ] || fail "festo $*: exit code expected 2, got $code"
    [ -z "$out" ] || fail "festo $*: stdout expected empty, got: $out"
    [ "$lines" -eq 1 ] || fail "festo $*: stderr expected 1 line, got $lines: $err"
    if [ -n "$expected" ] && [ "$err" != "$expected" ]; then
        fail "festo $*: stderr expected '$expected', got '$err'"
    fi
}

# png_size FILE: prints "WIDTHxHEIGHT" from the PNG header, or "not a PNG".
png_size() {
    local signature
    signature=$(od -An -tx1 -N8 "$1" 2>/dev/null | tr -d ' \n')
    if [ "$signature" != "89504e470d0a1a0a" ]; then
        echo "not a PNG"
        return
    fi
    local w h
    w=$(od -An -tu4 --endian=big -j16 -N4 "$1" | tr -d ' ')
    h=$(od -An -tu4 --endian=big -j20 -N4 "$1" | tr -d ' ')
    echo "${w}x${h}"
}

# Bad command lines: one line naming the problem, exit code 2 (an empty expectation: any one line).
range="width must be 320 to 7680 and height 200 to 4320"
expect_error "festo: --size 100x100: $range" --size 100x100
expect_error "festo: --size 319x200: $range" --size 319x200
expect_error "festo: --size 7680x4321: $range" --headless --size 7680x4321
expect_error "festo: --size 640by480: expected WIDTHxHEIGHT, e.g. 640x480" --size 640by480
expect_error "festo: --size: 1 required WxH missing" --size
expect_error "festo: --keys requires --headless" --keys 0:a
expect_error "festo: --headless excludes --windowed" --headless --windowed
expect_error "festo: The following argument was not expected: --colour" --colour
expect_error "festo: The following argument was not expected: extra" extra
expect_error "festo: --fail-node-after -5: expected a count, 0 or more" --fail-node-after -5
expect_error "festo: --plot-axis step: expected share or steps" --headless --plot "$work/p.png" --plot-axis step
expect_error "festo: --plot-axis : expected share or steps" --headless --plot "$work/p.png" --plot-axis ""
expect_error "festo: --plot-axis requires --plot" --headless --plot-axis steps
expect_error "" --headless --keys "soon:a"
expect_error "" --headless --keys "10:nosuchkey"
expect_error "" --headless --screenshot "$work/missing/shot.png"
expect_error "" --headless --trace "$work/missing/trace.csv"

# A refused trace path: nothing drawn, so the screenshot asked for alongside is not written.
expect_error "" --headless --screenshot "$work/never.png" --trace "$work/missing/trace.csv"
[ ! -e "$work/never.png" ] || fail "a refused command line still wrote the screenshot"

# Scenes and starts: a bad name, a start outside the panels, a file that is no PNG (read before
# anything is drawn, so the screenshot asked for alongside is not written).
expect_error "festo: --scene circle: expected figure, square, serpentine, dots, maze, maze:N, gaps or FILE.png" --scene circle
expect_error "festo: --start 1,20: outside the scene at 640x480, x must be 2 to 304 and y 2 to 213" --start 1,20
echo "no picture" >"$work/text.png"
expect_error "festo: --scene $work/text.png: not a PNG picture" --headless --scene "$work/text.png" --screenshot "$work/never2.png"
[ ! -e "$work/never2.png" ] || fail "a refused picture still let the screen be drawn"

# --help and --version: stdout, exit code 0.
run --help
[ "$code" -eq 0 ] || fail "festo --help: exit code expected 0, got $code"
[ -z "$err" ] || fail "festo --help: stderr expected empty, got: $err"
for word in --size --windowed --headless --keys --screenshot --trace --narrate --narration --speed --step --stats --scene --start --version "Exit codes" 255 203 \
    "1  recursive  fillRecursive" "4  spans      fillSpans"; do
    case "$out" in *"$word"*) ;; *) fail "festo --help: the text lacks '$word'" ;; esac
done
# The keys page's table (docs/keys.md, "## Keys") names the keys that --help names.
page_keys=$(sed -n '/^## Keys$/,/^## /p' "$(dirname "$0")/../docs/keys.md")
for key in F11 Alt+Enter Ctrl+C Ctrl+Break space; do
    case "$out" in *"$key"*) ;; *) fail "festo --help: the keys lack '$key'" ;; esac
    case "$page_keys" in *"$key"*) ;; *) fail "docs/keys.md: the keys table lacks '$key', which --help names" ;; esac
done
# The console's keys, each named in the key column of --help's console part and of the keys
# page's console table.
console_help=$(printf '%s\n' "$out" | sed -n '/^With --interactive/,/^With --edit/p' | cut -c1-24)
page_console=$(sed -n '/^## The console/,/^## /p' "$(dirname "$0")/../docs/keys.md" | awk -F'|' '/^\|/ { print $2 }')
for key in b Left Home End x i w; do
    printf '%s\n' "$console_help" | grep -q -w -- "$key" || fail "festo --help: the console's keys lack '$key'"
    printf '%s\n' "$page_console" | grep -q -w -- "$key" || fail "docs/keys.md: the console's keys table lacks '$key'"
done
run --version
[ "$code" -eq 0 ] || fail "festo --version: exit code expected 0, got $code"
[ "$out" = "festo 1.0.0" ] || fail "festo --version: expected 'festo 1.0.0', got '$out'"

# Headless full runs: exit code 0 and a PNG of the screen's size.
for size in 640x480 333x211; do
    run --headless --size "$size" --screenshot "$work/shot-$size.png"
    [ "$code" -eq 0 ] || fail "headless run at $size: exit code expected 0, got $code ($err)"
    got=$(png_size "$work/shot-$size.png")
    [ "$got" = "$size" ] || fail "headless run at $size: screenshot expected ${size}, got $got"
done

# A trace of a headless run: the header and rows of all four panels.
run --headless --size 320x200 --trace "$work/trace.csv"
[ "$code" -eq 0 ] || fail "traced run: exit code expected 0, got $code ($err)"
panels=$(tail -n +2 "$work/trace.csv" 2>/dev/null | cut -d, -f1 | uniq | tr '\n' ' ')
[ "$panels" = "1 2 3 4 " ] || fail "traced run: panels in the trace expected '1 2 3 4 ', got '$panels'"

# --scene figure is the default run, byte for byte: the same trace and the same screenshot.
run --headless --size 320x200 --scene figure --trace "$work/figure.csv" --screenshot "$work/figure.png"
run --headless --size 320x200 --screenshot "$work/default.png"
cmp -s "$work/trace.csv" "$work/figure.csv" || fail "--scene figure: the trace differs from the default run's"
cmp -s "$work/default.png" "$work/figure.png" || fail "--scene figure: the screenshot differs from the default run's"

# Ends that are not normal: a break at the first key read, node memory exhausted.
run --headless --keys "0:break"
[ "$code" -eq 255 ] || fail "break: exit code expected 255, got $code"
run --headless --fail-node-after 10
[ "$code" -eq 203 ] || fail "--fail-node-after 10: exit code expected 203, got $code"
last=$(tail -n 1 "$work/err")  # the last line: a sanitizer build may warn before it
case "$last" in "Runtime error 203 at "*) ;; *) fail "--fail-node-after 10: last stderr line expected 'Runtime error 203 at ...', got '$last'" ;; esac

# The window back end without a display: exit code 1, the classic error line last, nothing drawn.
bounded 30 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$festo" --screenshot "$work/nodisplay.png" \
    >"$work/out" 2>"$work/err"
code=$?
last=$(tail -n 1 "$work/err")
[ "$code" -eq 1 ] || fail "no display: exit code expected 1, got $code"
[ "$last" = "BGI Error: Graphics not initialized (use InitGraph)" ] ||
    fail "no display: last stderr line expected the BGI error, got '$last'"
[ ! -e "$work/nodisplay.png" ] || fail "no display: a screenshot was written"

echo "cli_test: all checks passed"
