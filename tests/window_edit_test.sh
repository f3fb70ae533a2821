#!/usr/bin/env bash
# window_edit_test.sh FESTO: the scene editor (--edit) in a real window on an X server of its
# own (Xvfb), driven by the mouse through xdotool. A 320x200 screen in a window at scale 3, so
# every pointer position has to be turned back into its logical pixel:
#   - a drag with the left button draws a closed box in panel 1 (at the same place in all four),
#     a drag with the right button erases a stroke, a middle click inside the box sets the start;
#   - Enter runs the fills, which fill only the box (a few dozen steps each), a key ends the run
#     with exit code 0;
#   - the saved scene (--save-scene) is byte for byte the one that a headless run with the same
#     pointer events in its key script saves, and the fills start at the clicked point.
# Skipped (exit 77) when Xvfb or xdotool is missing. Every process started here is ended on exit.
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=xdriver.sh
. "$(dirname "$0")/xdriver.sh"
requireTools Xvfb xdotool xwininfo

dir=$work
testCase=setup
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
track $!
waitFor 20 test -s "$dir/display" || fail "Xvfb did not start: $(tail -n 3 "$dir/xvfb.log")"
DISPLAY=:$(head -n 1 "$dir/display")
export DISPLAY
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

testCase=edit
"$festo" --windowed --size 320x200 --edit --save-scene "$dir/window.png" --trace "$dir/window.csv" \
    --screenshot "$dir/window-shot.png" >"$dir/out" 2>"$dir/err" </dev/null &
festoPid=$!
track "$festoPid"
waitFor 30 windowOf || fail "no visible window; stderr: $(tail -n 3 "$dir/err")"
xdotool windowfocus --sync "$window" 2>/dev/null || true
read -r width height < <(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
if [ "$width" != 960 ] || [ "$height" != 600 ]; then fail "the window is ${width}x$height, not 320x200 at scale 3"; fi

# at X Y: the window position of the middle of logical pixel (X, Y).
at() { echo $(($1 * 3 + 1)) $(($2 * 3 + 1)); }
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
xwd -root -silent 2>/dev/null | convert xwd:- "$dir/editing.png" 2>/dev/null || true
xdotool key Return
waitFor 60 test -s "$dir/window-shot.png" || fail "the fills did not end within 60 s; stderr: $(tail -n 3 "$dir/err")"
kill -0 "$festoPid" 2>/dev/null || fail "the program ended before the final key"
xdotool key space
waitFor 20 festoEnded || fail "still running after the final key"
wait "$festoPid"
code=$?
[ "$code" = 0 ] || fail "exit code expected 0, actual $code; stderr: $(tail -n 3 "$dir/err")"
[ "$(sed -n 2p "$dir/window.csv" | cut -d, -f3,4)" = "45,35" ] || fail "the fills do not start at the clicked point: $(sed -n 2p "$dir/window.csv")"
rows=$(($(wc -l <"$dir/window.csv") - 1))
if [ "$rows" -le 0 ] || [ "$rows" -ge 400 ]; then fail "$rows steps: the fills did not stay in the box"; fi

testCase=headless
"$festo" --headless --size 320x200 --edit --save-scene "$dir/headless.png" \
    --keys "0:press1@42,40 1:move@47,40 2:move@52,40 3:move@52,50 4:move@42,50 5:release1@42,40 6:press1@100,70 7:release1@120,70 8:press3@105,70 9:release3@110,70 10:click2@47,45 11:enter" \
    >"$dir/headless.out" 2>"$dir/headless.err" || fail "headless run: exit code $?"
cmp -s "$dir/window.png" "$dir/headless.png" || fail "the window's saved scene differs from the headless one"
say "passed"
