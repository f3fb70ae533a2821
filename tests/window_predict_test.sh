#!/usr/bin/env bash
# window_predict_test.sh FESTO: the questions before a step, as a student meets them in the window,
# on an X server of its own (Xvfb, 1024x768, openbox) driven with xdotool and read back with xwd.
# One windowed run at 320x200 with --predict 300 (a question in each pixel fill, none in the span
# fill's 15 steps):
#   the first question shows the cursor, a ring in light cyan over the recursive fill's panel,
#   which the screen itself (a --screenshot at the end) never holds;
#   Enter answers it: the cursor goes, the answer is ringed light green (right) or light red
#   (wrong, the true one in white), and the run waits; a space goes on and the rings go;
#   a click in the queue's panel, far from its points, answers its question wrong (ringed light
#   red); the stack's is answered with an arrow and Enter; the stats name three questions, one a
#   pixel fill, and the screenshot holds no ring.
# Skipped (exit 77) when a tool is missing. Every process started here is ended on exit.
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=xdriver.sh
. "$(dirname "$0")/xdriver.sh"
requireTools Xvfb xdotool xwd xwininfo convert openbox

dir=$work
testCase=setup
startX 1024x768
openbox >"$dir/openbox.log" 2>&1 &
track $!
waitFor 20 windowManagerReady || fail "openbox did not start: $(tail -n 3 "$dir/openbox.log")"

# count FILE COLOUR PANEL: how many pixels of that panel's quarter of the screen are of COLOUR
# (#rrggbb). The screen is the window's left top 320x200 at a whole scale, the strip beside it.
count() {
    local s=$((H / 200)) column=$((($3 - 1) % 2)) row=$((($3 - 1) / 2))
    convert "$1" -crop "$((160 * s))x$((100 * s))+$((column * 160 * s))+$((row * 100 * s))" +repage \
        -fill black +opaque "$2" -fill white -opaque "$2" -format "%[fx:round(mean*w*h)]" info:
}
cyan='#55FFFF' green='#55FF55' red='#FF5555' white='#FFFFFF'
# rose BEFORE AFTER COLOUR PANEL: the panel shows more pixels of COLOUR in AFTER than in BEFORE
# (a ring's colour may also be a panel's waiting points').
rose() { [ "$(count "$2" "$3" "$4")" -gt "$(count "$1" "$3" "$4")" ]; }
# verdictShown BEFORE AFTER PANEL: the cursor has gone and the answer is ringed: light green
# (right), or light red with the true one in white (wrong).
verdictShown() {
    [ "$(count "$2" "$cyan" "$3")" -eq 0 ] &&
        { rose "$1" "$2" "$green" "$3" || { rose "$1" "$2" "$red" "$3" && rose "$1" "$2" "$white" "$3"; }; }
}

testCase=session
stats=$dir/stats.csv shot=$dir/screen.png
"$festo" --windowed --size 320x200 --predict 300 --stats "$stats" --screenshot "$shot" \
    >"$dir/run.out" 2>"$dir/run.err" </dev/null &
festoPid=$!
track "$festoPid"
waitFor 30 windowOf || fail "no visible window; stderr: $(tail -n 3 "$dir/run.err")"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window" 2>/dev/null || true
clientArea
cursorShown() { windowShot "$dir/asked.png" && [ "$(count "$dir/asked.png" "$cyan" "${1:-1}")" -gt 0 ]; }
waitFor 30 cursorShown || fail "no cursor ringed in light cyan over the recursive fill's panel"
say "the cursor: $(count "$dir/asked.png" "$cyan" 1) light cyan pixels"

xdotool key Return
answered() { windowShot "$dir/answered.png" && verdictShown "$dir/asked.png" "$dir/answered.png" 1; }
waitFor 10 answered || fail "Enter did not ring the answer (light green, or light red and white) in place of the cursor"
say "the answer: $(rose "$dir/asked.png" "$dir/answered.png" "$green" 1 && echo right || echo wrong)"
# The run waits for a key after the answer: the picture stays.
sleep 1
windowShot "$dir/still.png"
for colour in "$green" "$red" "$white"; do
    [ "$(count "$dir/still.png" "$colour" 1)" = "$(count "$dir/answered.png" "$colour" 1)" ] ||
        fail "the run went on before a key"
done

xdotool key space
ringsGone() {
    windowShot "$dir/on.png"
    [ "$(count "$dir/on.png" "$green" 1)" -eq 0 ] && [ "$(count "$dir/on.png" "$cyan" 1)" -eq 0 ]
}
waitFor 10 ringsGone || fail "the rings stayed after the space"

# The queue's question: a click in its panel's top left corner, where none of its points is;
# then the stack's, with an arrow and Enter.
waitFor 60 cursorShown 2 || fail "no question in the queue's panel"
s=$((H / 200))
xdotool mousemove --window "$window" $((170 * s)) $((30 * s)) click 1
cp "$dir/asked.png" "$dir/queue-asked.png"
queueAnswered() {
    windowShot "$dir/queue.png" && [ "$(count "$dir/queue.png" "$cyan" 2)" -eq 0 ] &&
        rose "$dir/queue-asked.png" "$dir/queue.png" "$red" 2 && rose "$dir/queue-asked.png" "$dir/queue.png" "$white" 2
}
waitFor 10 queueAnswered || fail "the click in the queue's panel was not ringed as a wrong answer, the true one white"
xdotool key space
waitFor 60 cursorShown 3 || fail "no question in the stack's panel"
xdotool key Left Return
cp "$dir/asked.png" "$dir/stack-asked.png"
stackAnswered() { windowShot "$dir/stack.png" && verdictShown "$dir/stack-asked.png" "$dir/stack.png" 3; }
waitFor 10 stackAnswered || fail "the arrow and Enter did not answer the stack's question"
xdotool key space
titleDone() { xdotool getwindowname "$window" | grep -q ' - done'; }
waitFor 60 titleDone || fail "the run did not end: $(xdotool getwindowname "$window")"
xdotool key q
waitFor 30 festoEnded || fail "still running at the end"
wait "$festoPid"
code=$?
[ "$code" = 0 ] || fail "exit code $code; stderr: $(tail -n 3 "$dir/run.err")"

header=$(head -n 1 "$stats")
[[ $header == *,held_ms,asked,right ]] || fail "stats header: $header"
asked=$(awk -F, 'NR > 1 { print $(NF - 1) }' "$stats" | tr '\n' ' ')
[ "$asked" = "1 1 1 0 " ] || fail "questions asked by panel: $asked (expected 1 1 1 0)"
queueRight=$(awk -F, 'NR == 3 { print $NF }' "$stats")
[ "$queueRight" = 0 ] || fail "the click far from the queue's points was counted right"
# The screen itself holds no ring.
[ "$(convert "$shot" -fill black +opaque "$cyan" -format "%[fx:round(mean*w*h)]" info:)" = 0 ] ||
    fail "the screenshot holds the cursor's colour"
say "stats: $(tail -n +2 "$stats" | tr '\n' ' ')"
