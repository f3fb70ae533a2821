#!/usr/bin/env bash
# window_simulate_test.sh FESTO: be the fill (--simulate queue) in a real window on an X server of
# its own (Xvfb, 1280x1024), answered as a student would: a click on the start, Left and Enter, a
# wrong click, h for the hint, Esc and Enter. The window's picture shows the painted cells in the
# fill's colour and the wrong cell apart; the score in --stats is 3 asked, 2 right, the third the
# first wrong; the program ends with 0. A 640x480 screen with --plain, so the window is the
# screen at a whole scale. Skipped (exit 77) when Xvfb, xdotool, xwininfo, xwd or convert is
# missing. Every process started here is ended on exit.
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=xdriver.sh
. "$(dirname "$0")/xdriver.sh"
requireTools Xvfb xdotool xwininfo xwd convert

testCase=setup
startX 1280x1024

"$festo" --windowed --plain --simulate queue --stats "$work/s.csv" >"$work/out" 2>"$work/err" </dev/null &
festoPid=$!
track "$festoPid"
waitFor 30 windowOf || fail "no visible window; stderr: $(tail -n 3 "$work/err")"
xdotool windowfocus --sync "$window" 2>/dev/null || true
read -r width height < <(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
scale=$((width / 640))
if [ "$scale" -lt 1 ] || [ $((scale * 640)) -ne "$width" ] || [ $((scale * 480)) -ne "$height" ]; then
    fail "a window of ${width}x$height is no whole scale of the 640x480 screen"
fi
say "a window of ${width}x$height, scale $scale"

# cell X Y: the window position of grid cell (X, Y)'s middle: at 640x480 a cell is 31 pixels and
# the grid's corner is at 10,23.
cell() { echo $(((25 + 31 * $1) * scale)) $(((38 + 31 * $2) * scale)); }
# colourAt X Y: the window picture's colour at cell (X, Y)'s middle, a third of a cell off it
# (clear of the cursor's frame and of a cross).
colourAt() {
    local x y
    read -r x y < <(cell "$1" "$2")
    convert "$work/window.png" -format "%[pixel:p{$((x - 10 * scale)),$((y - 3 * scale))}]" info:
}

testCase=answers
# shellcheck disable=SC2046 # cell gives two words on purpose
xdotool mousemove --window "$window" $(cell 7 11) click 1
sleep 0.3
xdotool key Left Return
sleep 0.3
# shellcheck disable=SC2046
xdotool mousemove --window "$window" $(cell 9 9) click 1
sleep 0.3
xdotool key h
sleep 0.5
xwd -id "$window" -silent | convert xwd:- "$work/window.png" || fail "no picture of the window"
start=$(colourAt 7 11) left=$(colourAt 6 11) up=$(colourAt 7 10) open=$(colourAt 12 12) wall=$(colourAt 0 0)
say "painted $start, open $open, wall $wall"
if [ "$start" != "$left" ] || [ "$start" != "$up" ]; then
    fail "the painted cells differ: $start, $left, $up"
fi
if [ "$start" = "$open" ] || [ "$start" = "$wall" ] || [ "$open" = "$wall" ]; then
    fail "painted, open and wall cells are not apart: $start, $open, $wall"
fi
wrong=$(colourAt 9 9)
[ "$wrong" = "$open" ] || fail "the wrong answer's cell was painted: $wrong"

testCase=end
xdotool key Escape
sleep 0.3
xdotool key Return
waitFor 10 festoEnded || fail "the program did not end after the session"
wait "$festoPid"
code=$?
[ "$code" -eq 0 ] || fail "exit code $code; stderr: $(tail -n 3 "$work/err")"
a=$(head -1 "$work/s.csv" | tr ',' '\n' | grep -n -x asked | cut -d: -f1)
score=$(awk -F, -v a="$a" '$1 == 2 { print $a "," $(a + 1) "," $(a + 2) }' "$work/s.csv")
[ "$score" = "3,2,3" ] || fail "score asked,right,first_wrong expected 3,2,3, got '$score'"
say "ended with 0, score $score"
