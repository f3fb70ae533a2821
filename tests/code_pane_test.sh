#!/usr/bin/env bash
# code_pane_test.sh FESTO: --code as a whole run shows it: the recording is wider by the pane,
# the screenshot and the trace are those of a run without it, and --plain leaves it out.
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
requireTools od cmp

# gifSize FILE: the logical screen's width and height of a GIF, "WxH".
gifSize() {
    local w h
    w=$(od -An -tu2 --endian=little -j6 -N2 "$1" | tr -d ' ')
    h=$(od -An -tu2 --endian=little -j8 -N2 "$1" | tr -d ' ')
    echo "${w}x${h}"
}

# run NAME ARGS...: a short headless run (broken off after 2 s of its clock) into $work/NAME.*.
run() {
    local name=$1
    shift
    bounded 30 "$festo" --headless --keys "2000:break" --screenshot "$work/$name.png" --trace "$work/$name.csv" \
        --record "$work/$name.gif" "$@" >"$work/$name.out" 2>"$work/$name.err"
    local code=$?
    [ "$code" -eq 255 ] || fail "festo $*: exit code expected 255 (the break), got $code: $(head -n 2 "$work/$name.err")"
}

run plain
run code --code
run codePlain --code --plain

cmp -s "$work/plain.png" "$work/code.png" || fail "--code changed the screenshot"
cmp -s "$work/plain.csv" "$work/code.csv" || fail "--code changed the trace"
[ "$(wc -l <"$work/code.csv")" -gt 100 ] || fail "the trace holds too few rows to tell"
plainSize=$(gifSize "$work/plain.gif")
codeSize=$(gifSize "$work/code.gif")
say "recorded: $plainSize without the pane, $codeSize with it"
[ "${codeSize%x*}" -gt "${plainSize%x*}" ] || fail "--code: the recording ($codeSize) is not wider than without ($plainSize)"
[ "$(gifSize "$work/codePlain.gif")" = 640x480 ] ||
    fail "--code --plain: the recording is $(gifSize "$work/codePlain.gif"), not the screen alone"
"$festo" --help | grep -q -- "--code" || fail "--help does not name --code"
say "ok"
