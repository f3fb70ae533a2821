# xdriver.sh: helpers shared by the window tests for driving the real program on an X server
# with xdotool. Sourced, not run, after lib.sh (whose waitFor it uses); the caller sets festoPid
# and window.
# shellcheck shell=bash
# shellcheck disable=SC2154 # festoPid is set by the caller

# startX WIDTHxHEIGHT [NAME]: an X server of its own on a free display (Xvfb picks it), ended on
# exit, its log in $work/NAME.log (default xvfb), its process in xvfbPid; sets and exports DISPLAY, without Wayland or a
# chosen SDL video driver, so the program opens its window there. Fails the test when the
# server does not start. Without -noreset, Xvfb starts itself afresh whenever its last client
# leaves, and a client that connects in that moment is refused ("cannot open the display"):
# about 1 in 75 connections when four clients come and go at once.
startX() {
    local name=${2:-xvfb}
    # The number is read only once Xvfb has written it whole: a file left by an earlier server
    # of the same name, or one truncated but not yet written, would give a wrong display.
    rm -f "$work/$name.display"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$work/$name.display" >"$work/$name.log" 2>&1 &
    xvfbPid=$!
    track "$xvfbPid"
    waitFor 20 grep -qx "[0-9][0-9]*" "$work/$name.display" || fail "Xvfb did not start: $(tail -n 3 "$work/$name.log")"
    DISPLAY=:$(head -n 1 "$work/$name.display")
    export DISPLAY
    unset WAYLAND_DISPLAY SDL_VIDEODRIVER
}

# A window manager is running once the X screen has desktops (an EWMH property it sets).
windowManagerReady() {
    local desktops
    desktops=$(xdotool get_num_desktops 2>/dev/null)
    [ "${desktops:-0}" -ge 1 ] 2>/dev/null
}

# windowOf: true once the program has a visible window; sets window.
windowOf() {
    window=$(xdotool search --onlyvisible --pid "$festoPid" 2>/dev/null | head -n 1)
    [ -n "$window" ]
}

# clientArea (xwininfo): the window's drawing area on the X screen (openbox's frame not included); sets
# X, Y, W, H.
clientArea() {
    local info
    info=$(xwininfo -id "$window")
    X=$(echo "$info" | awk '/Absolute upper-left X/ { print $4 }')
    Y=$(echo "$info" | awk '/Absolute upper-left Y/ { print $4 }')
    W=$(echo "$info" | awk '/Width:/ { print $2 }')
    H=$(echo "$info" | awk '/Height:/ { print $2 }')
}

# windowShot FILE (xwd, convert): the window's drawing area as a PNG.
windowShot() {
    clientArea
    xwd -root -silent | convert xwd:- -crop "${W}x$H+$X+$Y" +repage "png:$1"
}

# festoEnded: the program under test is gone (for waitFor).
festoEnded() { processEnded "$festoPid"; }

# closeWindow: Alt+F4 as a real key (XTEST) to the activated window, which openbox turns into
# a close request. A key sent before openbox has mapped and focused the new window reaches
# nobody (seen on a loaded 2-core machine), so it is sent again, up to 5 times, until the
# program ends.
closeWindow() {
    for _ in 1 2 3 4 5; do
        xdotool windowactivate --sync "$window" 2>/dev/null || true
        xdotool key alt+F4
        waitFor 2 festoEnded && return 0
    done
    return 1
}

# followTrace FIFO FILE: a reader that copies a trace FIFO into FILE as the rows arrive, so that
# a test can watch a run's progress (a trace to a regular file appears only once complete).
# It holds the FIFO open read-write, which never blocks, so the program finds a reader when it
# opens the FIFO. Ends the previous reader first; sets traceReader.
followTrace() {
    [ -n "${traceReader:-}" ] && stopTrace
    rm -f "$1" "$2"
    mkfifo "$1"
    : >"$2"
    cat <>"$1" >"$2" &
    traceReader=$!
    waitFor 5 fifoHeldBy "$traceReader" "$1"
}
fifoHeldBy() { [ "$(readlink "/proc/$1/fd/0" 2>/dev/null)" = "$(realpath "$2")" ]; }
# stopTrace: ends the reader, after a moment to drain what the program wrote last.
stopTrace() {
    sleep 0.2
    kill "$traceReader" 2>/dev/null
    wait "$traceReader" 2>/dev/null
    traceReader=
}
