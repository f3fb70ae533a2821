#!/usr/bin/env bash
# window_layout_test.sh FESTO: the screen comes first on real displays, read back from X servers
# of their own (Xvfb with openbox) with xwininfo and xwd. Rows, one program run each, 640x480:
#   window-*      on a 1920x1080 desktop, --windowed alone, with --interactive and with --code:
#                 each window opens at twice the canvas, the console's and the code's with the
#                 strip under the pane (the code's 1904x960; the console's 1904x1000, its keys
#                 lines two rows longer there), the plain one with the strip beside (1776x960).
#   fullscreen-*  on a 1024x768 display, full screen, alone, with --interactive and with --code:
#                 the screen's white frame is at least its own 640 display pixels wide.
# Skipped (exit 77) when a tool is missing. Every process started here is ended on exit.
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=xdriver.sh
. "$(dirname "$0")/xdriver.sh"
requireTools Xvfb xdotool xwd xwininfo convert openbox

dir=$work

# display SIZE: an X server of SIZE with openbox managing it.
display() {
    startX "$1" "xvfb-$1"
    openbox >"$dir/openbox-$1.log" 2>&1 &
    track $!
    waitFor 20 windowManagerReady || fail "openbox did not start: $(tail -n 3 "$dir/openbox-$1.log")"
}

# startFesto ARGS...: a run at the speed of a class, its window visible; sets festoPid, window.
startFesto() {
    "$festo" --size 640x480 "$@" >"$dir/$testCase.out" 2>"$dir/$testCase.err" </dev/null &
    festoPid=$!
    track "$festoPid"
    waitFor 30 windowOf || fail "no visible window; stderr: $(tail -n 3 "$dir/$testCase.err")"
}

# stopFesto: ends the run (a signal is a break: 255) and waits for it, at most 10 s.
stopFesto() {
    kill -TERM "$festoPid" 2>/dev/null
    waitFor 10 festoEnded || fail "the program did not end within 10 s of SIGTERM"
}

# clientSize: the window's drawing area, W x H (openbox's frame not included).
clientSize() {
    local info
    info=$(xwininfo -id "$window")
    W=$(echo "$info" | awk '/Width:/ { print $2 }')
    H=$(echo "$info" | awk '/Height:/ { print $2 }')
}
sizeIs() { clientSize && [ "${W}x$H" = "$1" ]; }

display 1920x1080
for row in "window-plain 1776x960" "window-interactive 1904x1000 --interactive" "window-code 1904x960 --code"; do
    read -r testCase expected options <<<"$row"
    # shellcheck disable=SC2086 # the options are words
    startFesto --windowed $options
    # The window is placed once its frame is known: a few frames after it shows.
    waitFor 5 sizeIs "$expected" || fail "the window is ${W}x$H, expected $expected (twice the canvas)"
    stopFesto
    rows=$((rows + 1))
done

display 1024x768
# The screen's frame is white: its top line is the white line highest on the display, as long
# as the screen is wide there (the strip's and the pane's text starts lower).
frameTop() {
    xwd -root -silent | convert xwd:- -fill black +opaque white -write "$dir/$testCase.png" -format %@ info: |
        sed 's/.*+//'
}
whiteInRow() {
    convert "$dir/$testCase.png" -crop "1024x1+0+$1" +repage -colorspace gray -format '%[fx:round(mean*w)]' info:
}
screenAtLeastItsSize() {
    top=$(frameTop)
    width=$(whiteInRow "${top:-0}")
    [ "${width:-0}" -ge 640 ]
}
for row in "fullscreen-plain" "fullscreen-interactive --interactive" "fullscreen-code --code"; do
    read -r testCase options <<<"$row"
    # shellcheck disable=SC2086 # the options are words
    startFesto $options
    # The first pictures, full screen: the window takes the display a few frames after it shows.
    waitFor 10 screenAtLeastItsSize || fail "the screen's top line is ${width:-0} pixels long on the 1024x768 display"
    say "the screen's top line: $width pixels at y $top"
    stopFesto
    rows=$((rows + 1))
done
endRows
