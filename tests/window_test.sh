#!/usr/bin/env bash
# window_test.sh FESTO: the real SDL2 program in X servers of its own (Xvfb), driven with xdotool
# and checked on its PNG screenshot and on screenshots of the X screen.
#
# Three cases run side by side, each on its own X server so that keys reach the one window there:
#   keys        windowed, 320x200: title, integer-scaled size, the X screen shows the picture; a space
#               pauses the fill (the X screen stands still), a letter resumes it, Ctrl+C breaks with
#               exit 255 and the PNG screenshot holds the part filled so far.
#   fullrun     windowed, 320x200, to the normal end: the final picture stays unchanged, a key ends
#               the run with exit 0; the PNG equals a headless run's, the window shows it scaled.
#   fullscreen  the default (640x480, full screen) under a window manager: the window covers the X
#               screen, the picture is letterboxed with square pixels; closing the window gives 255.
# Every wait has a time limit; a case ends at its first failure; every process started here is
# ended on exit.
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=xdriver.sh
. "$(dirname "$0")/xdriver.sh"
requireTools Xvfb xdotool xwd convert compare openbox

dir=$work

# The logical screen of the windowed cases.
logicalW=320 logicalH=200


# startServer WIDTHxHEIGHT: an X server of its own for this case (startX); sets DISPLAY.
startServer() {
    startX "$1" "$testCase.xvfb"
    say "X server on $DISPLAY ($1)"
}

# startFesto ARGS...: the program in the background, with the plain view (the screen alone, as
# these cases measure it; tests/window_view_test.sh checks the strip); sets festoPid.
startFesto() {
    "$festo" --plain "$@" >"$dir/$testCase.stdout" 2>"$dir/$testCase.stderr" </dev/null &
    festoPid=$!
    track "$festoPid"
}


# findWindow: the program's visible window, focused; sets window.
findWindow() {
    waitFor 30 windowOf || fail "no visible window of pid $festoPid; stderr: $(tail -n 3 "$dir/$testCase.stderr")"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
}

# geometry: the window's position and size; sets X Y WIDTH HEIGHT.
geometry() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
}



# waitExit SECONDS: the program's exit code in code; fails after SECONDS.
waitExit() {
    waitFor "$1" festoEnded || fail "festo still running after $1 s"
    wait "$festoPid"
    code=$?
}

expectCode() {
    if [ "$code" != "$1" ]; then
        fail "exit code: expected $1, actual $code; stderr: $(tail -n 3 "$dir/$testCase.stderr")"
    fi
}

# xshot FILE: the whole X screen as a PNG.
xshot() { xwd -root -silent | convert xwd:- "png:$1"; }

# colourCount FILE RRGGBB: how many pixels of that colour the image has.
colourCount() {
    local n
    n=$(convert "$1" -format %c histogram:info:- | grep -i " #$2 " | awk '{print $1}' | tr -d ':')
    echo "${n:-0}"
}

# differing A B: the number of pixels in which two images of one size differ.
differing() { compare -metric AE "$1" "$2" null: 2>&1; }

# pixel FILE X Y: the colour of one pixel as RRGGBB.
pixel() { convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | tr -d '#'; }

# The colours: screen frame and title, then the panels 1 to 4.
white=FFFFFF red=AA0000 blue=0000AA green=00AA00 yellow=FFFF55

# expectPanelColours FILE WHAT: every colour of the picture appears in FILE.
expectPanelColours() {
    local colour
    for colour in $white $red $blue $green $yellow; do
        if [ "$(colourCount "$1" "$colour")" -eq 0 ]; then
            fail "$2: no pixel of colour #$colour"
        fi
    done
}

# expectPng FILE W H: a PNG of that size.
expectPng() {
    local size
    size=$(convert "$1" -format '%wx%h' info: 2>/dev/null)
    [ "$size" = "$2x$3" ] || fail "screenshot $1: expected a $2x$3 PNG, actual '${size:-no readable image}'"
}

# expectWindowScaled: the window is an integer multiple of the logical screen; sets scale.
expectWindowScaled() {
    geometry
    scale=$((WIDTH / logicalW))
    if [ "$scale" -lt 1 ] || [ "$WIDTH" -ne $((scale * logicalW)) ] || [ "$HEIGHT" -ne $((scale * logicalH)) ]; then
        fail "window size: expected an integer multiple of ${logicalW}x$logicalH, actual ${WIDTH}x$HEIGHT"
    fi
}

# standsStill: two X screenshots 0.3 s apart (keys-3 and keys-4) are alike. resumed: a new one
# (keys-5) differs from keys-4.
standsStill() {
    xshot "$dir/keys-3.png"
    sleep 0.3
    xshot "$dir/keys-4.png"
    [ "$(differing "$dir/keys-3.png" "$dir/keys-4.png")" = 0 ]
}
resumed() {
    xshot "$dir/keys-5.png"
    [ "$(differing "$dir/keys-4.png" "$dir/keys-5.png")" != 0 ]
}

caseKeys() {
    testCase=keys
    startServer 1024x768
    startFesto --windowed --size ${logicalW}x$logicalH --screenshot "$dir/keys.png"
    findWindow
    local title
    title=$(xdotool getwindowname "$window")
    [ "$title" = "Festô program" ] || fail "window title: expected 'Festô program', actual '$title'"
    expectWindowScaled
    say "window ${WIDTH}x$HEIGHT at scale $scale"

    # The first fill is running: the X screen changes from one moment to the next.
    sleep 1
    xshot "$dir/keys-1.png"
    sleep 0.5
    xshot "$dir/keys-2.png"
    expectPanelColours "$dir/keys-1.png" "X screen while filling"
    [ "$(differing "$dir/keys-1.png" "$dir/keys-2.png")" != 0 ] || fail "the X screen did not change while panel 1 fills"

    xdotool key space
    # The space is read at the end of the current step: the X screen stands still from then on.
    waitFor 5 standsStill || fail "paused by a space: the X screen still changes 5 s later"
    sleep 1
    xshot "$dir/keys-4.png"
    local changed
    changed=$(differing "$dir/keys-3.png" "$dir/keys-4.png")
    [ "$changed" = 0 ] || fail "paused by a space: expected an unchanged X screen, actual $changed pixels changed"

    xdotool key a
    waitFor 5 resumed || fail "a letter after the space did not resume the fill within 5 s"

    xdotool key ctrl+c
    waitExit 20
    expectCode 255
    expectPng "$dir/keys.png" $logicalW $logicalH
    expectPanelColours "$dir/keys.png" "PNG screenshot after the break"
    local painted
    painted=$(colourCount "$dir/keys.png" $red)
    [ "$painted" -gt "$frameRed" ] ||
        fail "PNG screenshot after the break: expected more red than the $frameRed pixels of panel 1's drawing, actual $painted"
}

# windowPicture FILE: what the window shows, cut out of an X screenshot.
windowPicture() {
    xshot "$1.x.png" && convert "$1.x.png" -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$1"
}

# finalWaitOrEnd: the full run wrote its screenshot (at its final wait) or ended.
finalWaitOrEnd() { [ -s "$dir/fullrun.png" ] || festoEnded; }
# shownFinished: the window shows $expected; sets changed (caseFullRun's) to the pixels apart.
shownFinished() {
    windowPicture "$shown" && changed=$(differing "$shown" "$expected") && [ "$changed" = 0 ]
}

caseFullRun() {
    testCase=fullrun
    startServer 1024x768
    startFesto --windowed --size ${logicalW}x$logicalH --screenshot "$dir/fullrun.png"
    findWindow
    expectWindowScaled

    # The finished picture, as the headless run drew it, scaled as the window shows it.
    local expected=$dir/reference-scaled.png shown=$dir/fullrun-window.png
    convert "$dir/reference.png" -scale "$((scale * 100))%" "$expected"
    # The screenshot is written as the final wait begins: the run has ended by then, and the
    # window shows its last picture within a frame or two of it.
    waitFor "$fullRunLimit" finalWaitOrEnd ||
        fail "no screenshot $fullRunLimit s after the start: the paced run (${runLength} ms) did not reach its final wait"
    festoEnded && fail "ended before its final wait; stderr: $(tail -n 3 "$dir/$testCase.stderr")"
    local changed=unknown
    waitFor 5 shownFinished ||
        fail "5 s into the final wait the window still differs from the finished picture in $changed pixels"
    say "the window shows the finished picture after $SECONDS s"

    # The final wait: nothing changes and nothing ends until a key.
    sleep 1
    festoEnded && fail "ended before a key was pressed at the final wait"
    windowPicture "$shown"
    changed=$(differing "$shown" "$expected")
    [ "$changed" = 0 ] || fail "the final picture changed while waiting for a key: $changed pixels"
    # The screenshot is written as the final wait begins, not only at the end.
    expectPng "$dir/fullrun.png" $logicalW $logicalH
    changed=$(differing "$dir/fullrun.png" "$dir/reference.png")
    [ "$changed" = 0 ] || fail "PNG screenshot at the final wait differs from the headless run's in $changed pixels"
    xdotool key Return
    waitExit 20
    expectCode 0
    expectPng "$dir/fullrun.png" $logicalW $logicalH
    changed=$(differing "$dir/fullrun.png" "$dir/reference.png")
    [ "$changed" = 0 ] || fail "PNG screenshot of the window run differs from the headless run's in $changed pixels"
}

# firstAndLast FILE ROW|COLUMN N RRGGBB: the first and last position of that colour along one
# row (or column) N of the image.
firstAndLast() {
    local crop
    if [ "$2" = row ]; then crop="$(convert "$1" -format %w info:)x1+0+$3"; else crop="1x$(convert "$1" -format %h info:)+$3+0"; fi
    convert "$1" -crop "$crop" +repage -depth 8 txt:- | grep -i "#$4" | cut -d: -f1 | tr ',' ' ' |
        awk -v along="$2" '{ v = (along == "row") ? $1 : $2; if (n++ == 0) first = v; last = v } END { print first, last }'
}

# expectNear WHAT EXPECTED ACTUAL: within one pixel (scaling by a fraction rounds either way).
expectNear() {
    local difference=$(($3 - $2))
    [ "${difference#-}" -le 1 ] || fail "$1: expected $2 (+-1), actual $3"
}


coversScreen() {
    geometry
    [ "$X" = 0 ] && [ "$Y" = 0 ] && [ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 800 ]
}

caseFullScreen() {
    testCase=fullscreen
    startServer 1280x800
    openbox >"$dir/openbox.log" 2>&1 &
    track $!
    waitFor 20 windowManagerReady || fail "openbox did not start: $(tail -n 3 "$dir/openbox.log")"
    startFesto --screenshot "$dir/fullscreen.png"
    findWindow
    # The window manager makes the window full screen after it shows it.
    waitFor 10 coversScreen ||
        fail "full-screen window: expected 1280x800+0+0, actual ${WIDTH}x$HEIGHT+$X+$Y"
    sleep 1
    local shot=$dir/fullscreen-x.png
    xshot "$shot"
    expectPanelColours "$shot" "X screen of the full-screen window"

    # 640x480 on 1280x800 with square pixels: scale 5/3, a picture 1067 pixels wide between
    # black bars of about 107 pixels; the screen frame marks the picture's edges.
    local edges
    edges=$(firstAndLast "$shot" row 400 $white)
    expectNear "left edge of the picture in row 400" 107 "${edges% *}"
    expectNear "right edge of the picture in row 400" 1172 "${edges#* }"
    edges=$(firstAndLast "$shot" column 640 $white)
    expectNear "top edge of the picture in column 640" 0 "${edges% *}"
    expectNear "bottom edge of the picture in column 640" 799 "${edges#* }"
    convert "$shot" -crop 100x800+0+0 +repage "$dir/fullscreen-bar.png"
    local black
    black=$(colourCount "$dir/fullscreen-bar.png" 000000)
    [ "$black" = 80000 ] || fail "left bar (100x800): expected 80000 black pixels, actual $black"

    # Closing the window is a break request.
    closeWindow
    waitExit 20
    expectCode 255
    expectPng "$dir/fullscreen.png" 640 480
}

# The reference: the same run headless, finished, and the same run broken before its second step.
testCase=reference
bounded 30 "$festo" --headless --size ${logicalW}x$logicalH --screenshot "$dir/reference.png" --trace "$dir/reference.csv" \
    >/dev/null 2>&1 || fail "headless reference run failed"
# The paced run's length on the virtual clock (its last row's time_ms): the window's run takes
# as long in real time, and at most twice that and 30 s more on a loaded machine.
runLength=$(tail -n 1 "$dir/reference.csv" | cut -d, -f8)
fullRunLimit=$((2 * runLength / 1000 + 30))
bounded 30 "$festo" --headless --size ${logicalW}x$logicalH --keys 0:break --screenshot "$dir/start.png" >/dev/null 2>&1
frameRed=$(colourCount "$dir/start.png" $red)

# Each case in a subshell of its own, which its first failure ends.
testCase=""
caseKeys &
keysJob=$!
caseFullRun &
fullRunJob=$!
caseFullScreen &
fullScreenJob=$!
failed=()
wait "$keysJob" || failed+=(keys)
wait "$fullRunJob" || failed+=(fullrun)
wait "$fullScreenJob" || failed+=(fullscreen)
[ ${#failed[@]} -eq 0 ] || fail "failed cases: ${failed[*]} (their reports above)"
echo "window_test: all cases passed"
