#!/usr/bin/env bash
# edit_test.sh FESTO: the scene editor (--edit) headless, driven by pointer events in the key
# script, and its saved scene (--save-scene) read back by --scene. Cases:
#   roundtrip  strokes, an erasure and a start by middle click; the fills then run on the drawn
#              scene exactly as a run of --scene with the saved PNG and the same --start: the
#              same screenshot, the same trace but for the time the editing took
#   default    no start set: each panel's own start, in both runs alike; Shift+left ignored
#              outside where a start may lie
#   noscript   --edit headless without --keys starts the fills at once (the exhausted script
#              answers Enter) and saves the scene as the largest panel holds it
#   break      a break while editing: exit 255, no scene saved (it is saved as the fills start)
#   refused    a --save-scene that cannot be written: exit 2 before anything is drawn
#   full       a write that fails when the fills start (a file size limit of 0): exit 2 there,
#              no file and no temporary left
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

# run ARGS...: runs festo headless (at most 30 s), leaving $code and the output in $work.
run() {
    bounded 30 "$festo" --headless "$@" >"$work/out" 2>"$work/err"
    code=$?
}

# sameTrace A B: the same rows but for time_ms, which in A is later by one constant.
sameTrace() {
    cmp -s <(cut -d, -f1-7 "$1") <(cut -d, -f1-7 "$2") || fail "traces differ: $(diff <(cut -d, -f1-7 "$1") <(cut -d, -f1-7 "$2") | head -n 4)"
    local shifts
    shifts=$(paste -d, <(cut -d, -f8 "$1" | tail -n +2) <(cut -d, -f8 "$2" | tail -n +2) | awk -F, '{ print $1 - $2 }' | sort -u)
    [ "$(echo "$shifts" | wc -l)" -eq 1 ] || fail "time_ms shifted unevenly: $(echo "$shifts" | head -n 3 | tr '\n' ' ')"
}

# roundTrip NAME SCRIPT [--start X,Y]: an edit run, then --scene with what it saved.
roundTrip() {
    local name=$1 script=$2
    shift 2
    run --edit --keys "$script" --save-scene "$work/$name.png" --screenshot "$work/$name-edit.png" --trace "$work/$name-edit.csv"
    [ "$code" -eq 0 ] || fail "edit run: exit code $code: $(head -n 3 "$work/err")"
    [ -s "$work/$name.png" ] || fail "no scene saved"
    run --scene "$work/$name.png" "$@" --screenshot "$work/$name-scene.png" --trace "$work/$name-scene.csv"
    [ "$code" -eq 0 ] || fail "scene run: exit code $code: $(head -n 3 "$work/err")"
    cmp -s "$work/$name-edit.png" "$work/$name-scene.png" || fail "the screens differ after the fills"
    sameTrace "$work/$name-edit.csv" "$work/$name-scene.csv"
    [ "$(wc -l <"$work/$name-edit.csv")" -gt 1000 ] || fail "the fills painted too little: $(wc -l <"$work/$name-edit.csv") rows"
}

# A 640x480 screen: panel 1 from (2,10), panel 4 from (322,246). A wall across the figure's
# middle (in panel 1's coordinates, so at the same place in all four), erased again at its left
# end, and the start set by a middle click in panel 4 at its (120,100): the scene's (117,88),
# which --start names.
testCase=roundtrip
roundTrip roundtrip "0:press1@60,120 10:move@150,125 20:move@250,125 30:release1@250,125 40:press3@60,120 41:move@90,120 42:release3@90,120 50:click2@442,346 60:enter" --start 117,88
[ "$(sed -n 2p "$work/roundtrip-edit.csv" | cut -d, -f3,4)" = "120,100" ] || fail "the fills do not start at the clicked point"

testCase=default
roundTrip default "0:press1@100,60 5:move@100,200 6:release1@100,200 7:shift+click1@323,247 9:enter"

testCase=noscript
run --edit --save-scene "$work/noscript.png" --screenshot "$work/noscript-shot.png"
[ "$code" -eq 0 ] || fail "exit code $code: $(head -n 3 "$work/err")"
[ -s "$work/noscript.png" ] || fail "no scene saved"

testCase="break"
run --edit --keys "0:press1@60,120 10:move@150,125 20:break" --save-scene "$work/break.png"
[ "$code" -eq 255 ] || fail "exit code expected 255, actual $code"
[ ! -e "$work/break.png" ] || fail "a scene was saved although the fills never started"
[ -z "$(find "$work" -name '*.festo-*')" ] || fail "a temporary was left behind"

testCase=refused
run --edit --save-scene "$work/missing/s.png" --screenshot "$work/refused.png"
[ "$code" -eq 2 ] || fail "exit code expected 2, actual $code"
[ "$(cat "$work/err")" = "festo: --save-scene: cannot write scene \"$work/missing/s.png\": No such file or directory" ] ||
    fail "stderr: $(cat "$work/err")"
[ ! -e "$work/refused.png" ] || fail "the screen was drawn although the command line was refused"
testCase=full
# Standard error through a pipe: the limit would cut a file as well.
{
    (ulimit -f 0 && exec timeout 30 "$festo" --headless --edit --save-scene "$work/full.png") 2>&1 >/dev/null
    echo $? >"$work/code"
} | cat >"$work/err"
code=$(cat "$work/code")
[ "$code" -eq 2 ] || fail "exit code expected 2, actual $code"
[ "$(cat "$work/err")" = "festo: cannot write scene \"$work/full.png\": File too large" ] || fail "stderr: $(cat "$work/err")"
[ ! -e "$work/full.png" ] || fail "a scene was left although it could not be written"
[ -z "$(find "$work" -name '*.festo-*')" ] || fail "a temporary was left behind"

say "all cases passed"
exit 0
