#!/usr/bin/env bash
# window_view_test.sh FESTO: what the window shows besides the screen, read back from an X server
# of its own (Xvfb, 1024x768, openbox) with xwd and xdotool. Cases, one program run each, at
# 320x200:
#   picture   windowed, to the final wait: the window's screen region equals a headless
#             --screenshot of the same run on every background pixel (the walls' edges are
#             drawn lighter over it), the status strip beside or below it has text,
#             the title names the program (and, from the fills that report it, the fill and its
#             state, "done" at the end); a key ends the run with 0.
#   plain     the same with --plain: the window is the screen alone, at a whole scale, equal to
#             the screenshot scaled; the title is the program's name only.
#   held      a letter held down for 2 s (auto-repeat: some 35 key events) is one press: the
#             fill goes on at its pace afterwards, where 16 buffered repeats would cost 100 ms
#             each step. The title says the fill is paused by the space, running after the key.
#   toggle    F11 makes the window cover the X screen and F11 again gives back the window of
#             the same size; Alt+Enter does the same.
#   fits      a 1024x768 screen (--plain) windowed on the 1024x768 X screen: the window shrinks
#             so that its frame (a column each side, a title bar) lies on the X screen too.
# Skipped (exit 77) when a tool is missing. Every process started here is ended on exit.
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=xdriver.sh
. "$(dirname "$0")/xdriver.sh"
requireTools Xvfb xdotool xwd xwininfo convert compare openbox

dir=$work
size=320x200 logicalW=320 logicalH=200
# Runs as fast as the program can go where it offers that (every wait 0).
fast=()
"$festo" --help | grep -q -- '--speed' && fast=(--speed max)

testCase=setup
startX 1024x768
openbox >"$dir/openbox.log" 2>&1 &
track $!
waitFor 20 windowManagerReady || fail "openbox did not start: $(tail -n 3 "$dir/openbox.log")"

# startFesto ARGS...: a windowed run, focused; sets festoPid and window.
startFesto() {
    "$festo" --windowed "$@" >"$dir/$testCase.out" 2>"$dir/$testCase.err" </dev/null &
    festoPid=$!
    track "$festoPid"
    waitFor 30 windowOf || fail "no visible window; stderr: $(tail -n 3 "$dir/$testCase.err")"
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window" 2>/dev/null || true
}

differing() { compare -metric AE "$1" "$2" null: 2>&1; }
title() { xdotool getwindowname "$window"; }
titleIs() { [ "$(title)" = "$1" ]; }
traceRows() { if [ -f "$1" ]; then echo $(($(wc -l <"$1") - 1)); else echo -1; fi; }
traceComplete() { [ "$(traceRows "$1")" -ge "$2" ]; }

# expectExit SECONDS CODE: the program ends within SECONDS with CODE.
expectExit() {
    waitFor "$1" festoEnded || fail "still running after $1 s"
    wait "$festoPid"
    local code=$?
    [ "$code" = "$2" ] || fail "exit code expected $2, actual $code; stderr: $(tail -n 3 "$dir/$testCase.err")"
}

# The reference: the same run headless, its screenshot and the length of its trace.
testCase=reference
bounded 30 "$festo" --headless --size $size --screenshot "$dir/reference.png" --trace "$dir/reference.csv" >/dev/null 2>&1 ||
    fail "the headless reference run failed"
allRows=$(traceRows "$dir/reference.csv")

# runToTheEnd WHAT ARGS...: a run that is at its final wait (its trace complete, the picture
# settled), shot into $dir/$testCase.png. At the speeds used here a run takes a few seconds.
runToTheEnd() {
    local trace=$dir/$testCase.csv
    startFesto --size $size --trace "$trace" "${fast[@]}" "$@"
    waitFor 60 traceComplete "$trace" "$allRows" || fail "the run did not finish within 60 s: $(traceRows "$trace") rows"
    # The final picture is shown within a frame of the last row, and the title with it.
    if [ ${#fast[@]} -gt 0 ] && [[ " $* " != *" --plain "* ]]; then
        waitFor 10 titleIs "Festô program - done" || fail "title 10 s after the last row: '$(title)', not '... - done'"
    fi
    waitFor 10 settledShot || fail "the window's picture still changes 10 s after the run's last row"
}
# settledShot: two shots of the window 0.3 s apart are alike; the first is $dir/$testCase.png.
settledShot() {
    windowShot "$dir/$testCase.png"
    sleep 0.3
    windowShot "$dir/$testCase.again.png"
    [ "$(differing "$dir/$testCase.png" "$dir/$testCase.again.png")" = 0 ]
}

testCase=picture
runToTheEnd
# The screen at the window's top left, the strip below it or beside it (whichever makes the
# window smaller at the same scale).
scale=$((W / logicalW < H / logicalH ? W / logicalW : H / logicalH))
screenW=$((logicalW * scale)) screenH=$((logicalH * scale))
if [ "$W" -gt "$screenW" ]; then
    strip="$((W - screenW))x$H+$screenW+0" place=beside
elif [ "$H" -gt "$screenH" ]; then
    strip="${W}x$((H - screenH))+0+$screenH" place=below
else
    fail "window ${W}x$H at scale $scale: no room for the strip beside or below the screen"
fi
convert "$dir/picture.png" -crop "${screenW}x$screenH+0+0" +repage "$dir/picture-screen.png"
convert "$dir/reference.png" -sample "$((scale * 100))%" "$dir/reference-big.png"
# The view draws the walls' edges lighter over the screen, so the two agree on every pixel that
# is background in the screenshot and differ only on walls (the plain case below checks them all).
convert "$dir/reference-big.png" -fill white +opaque black -negate "$dir/background.png"
convert "$dir/picture-screen.png" "$dir/background.png" -compose multiply -composite "$dir/picture-background.png"
convert "$dir/reference-big.png" "$dir/background.png" -compose multiply -composite "$dir/reference-background.png"
n=$(differing "$dir/picture-background.png" "$dir/reference-background.png")
[ "$n" = 0 ] || fail "on the screenshot's background the window's screen region differs in $n pixels (scale $scale)"
n=$(differing "$dir/picture-screen.png" "$dir/reference-big.png")
[ "$n" != 0 ] || fail "the window shows no wall outlines over the screen"
stripColours=$(convert "$dir/picture.png" -crop "$strip" +repage -format %k info:)
[ "$stripColours" -ge 3 ] || fail "the strip $place the screen shows $stripColours colours: no text"
name=$(title)
case "$name" in
    "Festô program"*) ;;
    *) fail "window title '$name' does not name the program" ;;
esac
if [ ${#fast[@]} -gt 0 ]; then  # fills that report their state
    [ "$name" = "Festô program - done" ] || fail "title at the final wait: expected 'Festô program - done', actual '$name'"
fi
say "window ${W}x$H, strip $place the screen, title '$name'"
xdotool key --window "$window" space 2>/dev/null || xdotool key space
expectExit 20 0

testCase=plain
runToTheEnd --plain
scale=$((W / logicalW))
if [ "$W" != $((scale * logicalW)) ] || [ "$H" != $((scale * logicalH)) ]; then
    fail "--plain window ${W}x$H is not a whole multiple of ${logicalW}x$logicalH"
fi
convert "$dir/reference.png" -sample "$((scale * 100))%" "$dir/reference-plain.png"
n=$(differing "$dir/plain.png" "$dir/reference-plain.png")
[ "$n" = 0 ] || fail "the --plain window differs from the headless screenshot in $n pixels (scale $scale)"
titleIs "Festô program" || fail "--plain title: expected 'Festô program', actual '$(title)'"
xdotool key space
expectExit 20 0

# record: --record in the window records what the window shows; its last frame, scaled as the
# window scales the canvas, is the window's picture at the final wait, and the GIF ends whole.
testCase=record
saved=("${fast[@]}")
fast=(--speed 16)  # a second of steps: many frames, some with the strip's numbers
runToTheEnd --record "$dir/record.gif"
fast=("${saved[@]}")
xdotool key space
expectExit 20 0
gifW=$(identify -format "%W\n" "$dir/record.gif" | head -n 1)
scale=$((W / gifW))
convert "$dir/record.gif" -coalesce -delete 0--2 +repage -sample "$((scale * 100))%" "$dir/record-last.png" ||
    fail "the recording cannot be read"
frames=$(identify "$dir/record.gif" | wc -l)
n=$(differing "$dir/record-last.png" "$dir/record.png")
[ "$n" = 0 ] || fail "the recording's last frame differs from the window in $n pixels (scale $scale, $frames frames)"
[ "$frames" -ge 10 ] || fail "a second of steps recorded in only $frames frames"
say "recording of $frames frames, its last frame the window's picture"

# held: space pauses; the letter held down resumes the fill, once. A second of trace after the
# release then holds some 60 steps of 15 ms, where buffered repeats would leave about 9.
testCase=held
trace=$dir/held.csv
followTrace "$dir/held.fifo" "$trace" || fail "the trace reader did not start"
track "$traceReader"
startFesto --size $size --trace "$dir/held.fifo"
waitFor 30 traceComplete "$trace" 3 || fail "no trace rows after 30 s"
xdotool key space
sleep 0.5
titleSays() { titleIs "Festô program - fillRecursive: $1"; }  # panel 1's fill
if [ ${#fast[@]} -gt 0 ]; then  # fills that report their state
    waitFor 5 titleSays paused || fail "title while paused: '$(title)'"
fi
xdotool keydown a
sleep 2
xdotool keyup a
if [ ${#fast[@]} -gt 0 ]; then
    waitFor 5 titleSays running || fail "title once resumed: '$(title)'"
    say "title '$(title)'"
fi
released=$(tail -n 1 "$trace" | cut -d, -f8)
secondAfter() { [ "$(tail -n 1 "$trace" | cut -d, -f8)" -gt $((released + 1000)) ]; }
waitFor 10 secondAfter || fail "no trace row more than a second after the key was released, 10 s later"
steps=$(awk -F, -v from="$released" 'NR > 1 && $8 > from && $8 <= from + 1000' "$trace" | wc -l)
say "$steps trace rows in the second after the key was released"
[ "$steps" -ge 30 ] || fail "only $steps rows in the second after a held key: its repeats were taken as presses"
kill -TERM "$festoPid"
expectExit 20 255
stopTrace

# toggle: F11 full screen and back; Alt+Enter the same.
testCase=toggle
startFesto --size $size --plain
clientArea
windowed="${W}x$H"
fullScreen() { clientArea; [ "${W}x$H" = 1024x768 ]; }
windowedAgain() { clientArea; [ "${W}x$H" = "$windowed" ]; }
for keys in F11 alt+Return; do
    xdotool key "$keys"
    waitFor 10 fullScreen || fail "$keys: the window is ${W}x$H, not the whole 1024x768 screen"
    xdotool key "$keys"
    waitFor 10 windowedAgain || fail "$keys again: the window is ${W}x$H, not $windowed as before"
done
say "F11 and Alt+Enter: $windowed -> 1024x768 -> $windowed"
kill -TERM "$festoPid"
expectExit 20 255

# fits: the whole window, frame included, lies on the screen.
testCase=fits
startFesto --size 1024x768 --plain
# The window manager places the window after it appears.
fitsOnScreen() {
    clientArea
    [ "$X" -ge 1 ] && [ "$((X + W))" -le 1023 ] && [ "$Y" -ge 0 ] && [ "$((Y + H))" -le 768 ]
}
if ! waitFor 5 fitsOnScreen; then
    if [ "$X" -lt 1 ] || [ "$((X + W))" -gt 1023 ]; then
        fail "the window (columns $X..$((X + W - 1))) leaves no frame column on the screen"
    fi
    fail "the window (rows $Y..$((Y + H - 1))) is not within the screen's rows"
fi
say "window ${W}x$H at $X,$Y"
kill -TERM "$festoPid"
expectExit 20 255
say "all cases passed"
