#!/usr/bin/env bash
# window_edit_test.sh FESTO: the scene editor (--edit) in a real window on an X server of its
# own (Xvfb, 1280x1024), driven by the mouse through xdotool. A 320x200 screen in a window,
# alone (--plain, at scale 4) and with the status strip beside it (at scale 2, off the window's
# top; where, the test finds in a picture of the window), so every pointer position has to be
# turned back into its screen pixel:
#   - a drag with the left button draws a closed box in panel 1 (at the same place in all four),
#     a drag with the right button erases a stroke, a middle click inside the box sets the start;
#   - Enter runs the fills, which fill only the box (a few dozen steps each), a key ends the run
#     with exit code 0;
#   - the saved scene (--save-scene) is byte for byte the one that a headless run with the same
#     pointer events in its key script saves, and the fills start at the clicked point.
# Skipped (exit 77) when Xvfb, xdotool, xwininfo, xwd or convert is missing. Every process started here is ended on exit.
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=xdriver.sh
. "$(dirname "$0")/xdriver.sh"
requireTools Xvfb xdotool xwininfo xwd convert

dir=$work
testCase=setup
startX 1280x1024

# screenAt: where the program's screen lies in its window, from a picture of the window: the
# screen's white frame is the topmost white there (the strip beside or below it shows no white
# above it while editing). Sets left, top and scale (window pixels per screen pixel); false
# while the window shows no frame of a whole scale yet, with the reason in frameProblem.
screenAt() {
    xwd -id "$window" -silent 2>/dev/null | convert xwd:- "$dir/$testCase-window.png" 2>/dev/null ||
        { frameProblem="no picture of the window"; return 1; }
    local right
    read -r left top right < <(convert "$dir/$testCase-window.png" txt:- | awk -F'[,: ]+' '
        /#FFFFFF/ { if (!found) { found = 1; top = $2; left = $1 } if ($2 == top) right = $1 }
        END { print left, top, right }')
    [ -n "$right" ] || { frameProblem="no white frame in the window"; return 1; }
    scale=$(((right - left + 1) / 320))
    [ $((scale * 320)) -eq $((right - left + 1)) ] ||
        { frameProblem="the screen is $((right - left + 1)) pixels wide: no whole scale of 320"; return 1; }
}

# at X Y: the window position of the middle of screen pixel (X, Y).
at() { echo $((left + $1 * scale + scale / 2)) $((top + $2 * scale + scale / 2)); }

# editRun OPTION...: a windowed 320x200 run with --edit and OPTIONs, the editing below done with
# the mouse, Enter, the fills to their end, a key; checks the exit code, the start and that the
# fills stayed in the box. Leaves the scene in $dir/$testCase.png.
editRun() {
    "$festo" --windowed --size 320x200 --edit --save-scene "$dir/$testCase.png" --trace "$dir/$testCase.csv" \
        --screenshot "$dir/$testCase-shot.png" "$@" >"$dir/$testCase.out" 2>"$dir/$testCase.err" </dev/null &
    festoPid=$!
    track "$festoPid"
    waitFor 30 windowOf || fail "no visible window; stderr: $(tail -n 3 "$dir/$testCase.err")"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    frameProblem=""
    waitFor 10 screenAt || fail "10 s after the window appeared: $frameProblem"
    read -r width height < <(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
    say "a window of ${width}x$height, the screen at $left,$top, scale $scale"
    # Panel 1 starts at (2, 10): its viewport's (40,30)-(50,40) is the screen's (42,40)-(52,50).
    # shellcheck disable=SC2046 # at gives two words on purpose
    xdotool mousemove --window "$window" $(at 42 40) mousedown 1 \
        mousemove --window "$window" $(at 47 40) mousemove --window "$window" $(at 52 40) \
        mousemove --window "$window" $(at 52 50) mousemove --window "$window" $(at 42 50) \
        mousemove --window "$window" $(at 42 40) mouseup 1
    # shellcheck disable=SC2046
    xdotool mousemove --window "$window" $(at 100 70) mousedown 1 mousemove --window "$window" $(at 120 70) mouseup 1
    # shellcheck disable=SC2046
    xdotool mousemove --window "$window" $(at 105 70) mousedown 3 mousemove --window "$window" $(at 110 70) mouseup 3
    # shellcheck disable=SC2046
    xdotool mousemove --window "$window" $(at 47 45) click 2
    sleep 0.5
    xdotool key Return
    waitFor 60 test -s "$dir/$testCase-shot.png" || fail "the fills did not end within 60 s; stderr: $(tail -n 3 "$dir/$testCase.err")"
    kill -0 "$festoPid" 2>/dev/null || fail "the program ended before the final key"
    xdotool key space
    waitFor 20 festoEnded || fail "still running after the final key"
    wait "$festoPid"
    local code=$?
    [ "$code" = 0 ] || fail "exit code expected 0, actual $code; stderr: $(tail -n 3 "$dir/$testCase.err")"
    [ "$(sed -n 2p "$dir/$testCase.csv" | cut -d, -f3,4)" = "45,35" ] ||
        fail "the fills do not start at the clicked point: $(sed -n 2p "$dir/$testCase.csv")"
    local rows=$(($(wc -l <"$dir/$testCase.csv") - 1))
    if [ "$rows" -le 0 ] || [ "$rows" -ge 400 ]; then fail "$rows steps: the fills did not stay in the box"; fi
}

testCase=plain
editRun --plain
if [ "$width" != $((320 * scale)) ] || [ "$height" != $((200 * scale)) ] || [ "$scale" -lt 2 ]; then
    fail "the window is ${width}x$height with the screen at scale $scale: not the screen alone, scaled up"
fi

testCase="strip"
editRun
[ "$scale" -ge 2 ] || fail "the screen is not scaled up beside its strip"

testCase=headless
bounded 30 "$festo" --headless --size 320x200 --edit --save-scene "$dir/headless.png" \
    --keys "0:press1@42,40 1:move@47,40 2:move@52,40 3:move@52,50 4:move@42,50 5:release1@42,40 6:press1@100,70 7:release1@120,70 8:press3@105,70 9:release3@110,70 10:click2@47,45 11:enter" \
    >"$dir/headless.out" 2>"$dir/headless.err" || fail "headless run: exit code $?"
for run in plain strip; do
    cmp -s "$dir/$run.png" "$dir/headless.png" || fail "the $run window's saved scene differs from the headless one"
done
say "passed"
