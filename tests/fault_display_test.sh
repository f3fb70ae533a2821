#!/usr/bin/env bash
# fault_display_test.sh FESTO: the window back end when no display can be opened.
#
# Every way of pointing at a display that is not there must end the run with exit code 1,
# "BGI Error: Graphics not initialized (use InitGraph)" as the last stderr line, nothing on
# stdout, and no screenshot (nothing was drawn) nor any temporary beside it. Rows: an X display
# number with no server, a DISPLAY that is not a display name, an empty DISPLAY, a Wayland
# display that is not there (with and without an X one), and SDL_VIDEODRIVER naming a driver
# with nothing to drive, unknown, or one that does not exist, or one that shows no window (dummy,
# offscreen, evdev); full screen and windowed.
# (cli_test.sh has the plain case of no DISPLAY at all.)
#
# And a display that goes away in the middle of a run (its X server ends): the program must end
# within seconds, with 1 (the display failed) or 255 (taken as a break), not spin on the lost
# connection; with outputs (the display-lost rows), with 1, its two lines and the outputs of
# the run so far; lost in the console's editor after a finished run, that run's outputs. Needs
# Xvfb (and xdotool, xkill for the display-lost rows): without them those rows are skipped, and
# named in the last line.
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=xdriver.sh
. "$(dirname "$0")/xdriver.sh"

# An X display number that no server holds: no socket, no lock file.
unused=4321
while [ -e "/tmp/.X11-unix/X$unused" ] || [ -e "/tmp/.X$unused-lock" ]; do unused=$((unused + 1)); done

bgiError="BGI Error: Graphics not initialized (use InitGraph)"
mkdir -p "$work/shots"

# expectNoDisplay NAME "VAR=VALUE ..." FESTO_ARGS...: one row, in an environment with no
# display variables but those given.
expectNoDisplay() {
    local name=$1 settings=$2
    shift 2
    rows=$((rows + 1))
    local -a assignments
    read -r -a assignments <<<"$settings"
    # A private runtime folder: a Wayland client would otherwise look for the server elsewhere.
    bounded 30 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$work" "${assignments[@]}" \
        "$festo" "$@" --screenshot "$work/shots/$name.png" >"$work/out" 2>"$work/err"
    local code=$?
    local last
    last=$(tail -n 1 "$work/err")
    [ "$code" -eq 1 ] || fail "$name ($settings): exit code expected 1, actual $code; stderr: $(tail -n 3 "$work/err")"
    [ "$last" = "$bgiError" ] || fail "$name ($settings): last stderr line expected '$bgiError', actual '$last'"
    [ -s "$work/out" ] && fail "$name ($settings): stdout expected empty, actual: $(head -c 200 "$work/out")"
    local left
    left=$(ls -A "$work/shots")
    [ -z "$left" ] || fail "$name ($settings): files written although nothing was drawn: $left"
}

expectNoDisplay x-no-server "DISPLAY=:$unused"
expectNoDisplay x-no-server-windowed "DISPLAY=:$unused" --windowed --size 320x200
expectNoDisplay x-no-server-screen-1 "DISPLAY=:$unused.1" --windowed
expectNoDisplay x-not-a-name "DISPLAY=nonsense" --windowed
expectNoDisplay x-empty "DISPLAY=" --windowed
expectNoDisplay wayland-absent "WAYLAND_DISPLAY=festo-none" --windowed
expectNoDisplay wayland-and-x-absent "WAYLAND_DISPLAY=festo-none DISPLAY=:$unused"
expectNoDisplay driver-x11-no-display "SDL_VIDEODRIVER=x11" --windowed
expectNoDisplay driver-wayland-no-display "SDL_VIDEODRIVER=wayland"
expectNoDisplay driver-unknown "SDL_VIDEODRIVER=nosuchdriver" --windowed
expectNoDisplay driver-unknown-with-x "SDL_VIDEODRIVER=nosuchdriver DISPLAY=:$unused" --windowed
# Drivers that show nothing to a person: a run nobody could see or end with a key, so refused
# even when asked for by name (--headless is the way to run without a screen).
for driver in dummy offscreen evdev; do
    expectNoDisplay "driver-$driver" "SDL_VIDEODRIVER=$driver"
    grep -q -x -e "festo: cannot open graphics: the video driver \"$driver\" shows no window" \
        -e "festo: cannot open graphics: cannot open the display.*" "$work/err" ||
        fail "driver-$driver: expected the reason line, actual: $(head -n 2 "$work/err")"
    expectNoDisplay "driver-$driver-windowed-with-x" "SDL_VIDEODRIVER=$driver DISPLAY=:$unused" --windowed --size 320x200
done

# An earlier trace and screenshot stay as they were when the display cannot be opened (their
# temporaries, made before graphics opens, are removed at that exit).
rows=$((rows + 1))
echo earlier >"$work/keep.csv" && echo earlier >"$work/keep.png"
bounded 30 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$festo" --trace "$work/keep.csv" \
    --screenshot "$work/keep.png" >"$work/out" 2>"$work/err"
code=$?
[ "$code" -eq 1 ] || fail "earlier-outputs-kept: exit code expected 1, actual $code"
[ "$(cat "$work/keep.csv" "$work/keep.png")" = "$(printf 'earlier\nearlier')" ] ||
    fail "earlier-outputs-kept: an earlier output changed"
[ -z "$(find "$work" -name '.festo-*')" ] || fail "earlier-outputs-kept: temporaries left: $(find "$work" -name '.festo-*')"

# serverGoesAway ROWS: a windowed run on an X server of its own, which ends once the trace has
# ROWS rows. Whether the program then hung depended on where the broken connection was noticed,
# so this runs at a few moments.
serverGoesAway() {
    local after=$1
    rows=$((rows + 1))
    rm -f "$work/lost.csv"
    startX 1024x768 lost-server
    local xvfb=$xvfbPid
    # The rows are watched through a FIFO: a trace file appears only once complete.
    followTrace "$work/lost.fifo" "$work/lost.csv" || fail "x-server-goes-away: the trace reader did not start"
    track "$traceReader"
    "$festo" --windowed --size 320x200 --trace "$work/lost.fifo" </dev/null >"$work/out" 2>"$work/err" &
    local festoPid=$!
    track "$festoPid"
    traceLonger() { [ "$({ wc -l <"$work/lost.csv"; } 2>/dev/null || echo 0)" -gt "$after" ]; }
    waitFor 20 traceLonger || fail "x-server-goes-away after $after rows: only $(wc -l <"$work/lost.csv") rows 20 s after the start"
    kill -TERM "$xvfb"
    wait "$xvfb" 2>/dev/null
    if ! waitFor 10 processEnded "$festoPid"; then
        fail "x-server-goes-away after $after rows: festo still running 10 s after its X server ended (CPU ticks so far: $(awk '{ print $14 + $15 }' "/proc/$festoPid/stat"))"
    fi
    wait "$festoPid"
    local code=$?
    [ "$code" -eq 1 ] || [ "$code" -eq 255 ] ||
        fail "x-server-goes-away after $after rows: exit code expected 1 or 255, actual $code; stderr: $(tail -n 2 "$work/err")"
}
for after in 2 15 60 150; do
    if command -v Xvfb >/dev/null; then
        serverGoesAway "$after"
    else
        skipRow "x-server-goes-away-after-$after" "it needs Xvfb, which is not installed"
    fi
done
[ -n "${traceReader:-}" ] && stopTrace

# displayLost HOW: a windowed run with a trace, a recording and a screenshot (regular files) on
# an X server of its own loses its display a second after its window appeared: HOW is "server"
# (the X server ends), "xkill" (another client closes the program's connection) or "destroy"
# (another client destroys its window). The end: exit 1, on stderr one line saying the display
# or the window was lost and then the BGI line, and the outputs of the run so far written whole
# (the trace's rows, the GIF with its trailer, the PNG), no temporary left.
displayLost() {
    local how=$1
    rows=$((rows + 1))
    testCase="display-lost-$how"
    rm -rf "$work/l" && mkdir "$work/l"
    startX 1024x768 l
    local xvfb=$xvfbPid
    (cd "$work/l" && exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$festo" --windowed --size 320x200 \
        --trace t.csv --record r.gif --screenshot s.png </dev/null >"$work/out" 2>"$work/err") &
    festoPid=$!
    track "$festoPid"
    waitFor 20 windowOf || fail "no window 20 s after the start; stderr: $(head -n 3 "$work/err")"
    sleep 1
    case $how in
        server) kill -TERM "$xvfb" ;;
        xkill) xkill -id "$window" >/dev/null ;;
        destroy) xdotool windowclose "$window" ;;
    esac
    waitFor 10 festoEnded || fail "still running 10 s after the display was lost"
    wait "$festoPid"
    local code=$?
    [ "$code" -eq 1 ] || fail "exit code expected 1, actual $code; stderr: $(head -n 4 "$work/err")"
    if [ "$(wc -l <"$work/err")" -ne 2 ] || [[ "$(head -n 1 "$work/err")" != "festo: lost the "* ]] ||
        [ "$(tail -n 1 "$work/err")" != "BGI Error: Graphics not initialized (use InitGraph)" ]; then
        fail "stderr expected the line of the lost display then the BGI line, actual: $(head -n 8 "$work/err")"
    fi
    if [ "$(head -n 1 "$work/l/t.csv")" != "panel,step,x,y,top,bottom,depth,time_ms" ] ||
        [ "$(wc -l <"$work/l/t.csv")" -le 2 ] || [ "$(tail -c 1 "$work/l/t.csv" | od -An -tx1 | tr -d ' ')" != 0a ]; then
        fail "the trace is not the run's rows so far: $(head -c 100 "$work/l/t.csv" 2>&1)"
    fi
    if [ "$(head -c 6 "$work/l/r.gif")" != GIF89a ] || [ "$(tail -c 1 "$work/l/r.gif" | od -An -tx1 | tr -d ' ')" != 3b ]; then
        fail "the recording is not a whole GIF"
    fi
    [ "$(head -c 4 "$work/l/s.png" | tail -c 3)" = PNG ] || fail "the screenshot is not a PNG"
    local left
    left=$(find "$work/l" -name '.festo-*')
    [ -z "$left" ] || fail "temporaries left: $left"
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    testCase=""
}
for how in server xkill destroy; do
    if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xkill >/dev/null; then
        displayLost "$how"
    else
        skipRow "display-lost-$how" "it needs Xvfb, xdotool and xkill, which are not all installed"
    fi
done

# displayLostInEditor: a console whose run has finished opens the editor (e), and its X server
# ends: exit 1, and the stats, the chart and the screenshot are those of the finished run (the
# picture and the numbers a fresh headless run gives), not of the editor's scene.
displayLostInEditor() {
    rows=$((rows + 1))
    testCase="display-lost-in-editor"
    rm -rf "$work/e" && mkdir "$work/e"
    "$festo" --headless --size 320x200 --speed max --screenshot "$work/e/fresh.png" --stats "$work/e/fresh.csv" \
        >/dev/null 2>&1 || fail "the fresh run failed"
    for f in s.png st.csv p.png; do echo earlier >"$work/e/$f"; done
    startX 1024x768 e
    local xvfb=$xvfbPid
    (cd "$work/e" && exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$festo" --windowed --interactive \
        --size 320x200 --speed max --screenshot s.png --stats st.csv --plot p.png </dev/null >"$work/out" 2>"$work/err") &
    festoPid=$!
    track "$festoPid"
    waitFor 20 windowOf || fail "no window"
    # The finished run's picture is on disk while the next key is awaited.
    waitFor 20 cmp -s "$work/e/s.png" "$work/e/fresh.png" || fail "the run did not finish with the fresh run's picture"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key e
    sleep 1
    kill -TERM "$xvfb"
    waitFor 10 festoEnded || fail "still running 10 s after the display was lost"
    wait "$festoPid"
    local code=$?
    [ "$code" -eq 1 ] || fail "exit code expected 1, actual $code; stderr: $(head -n 4 "$work/err")"
    cmp -s "$work/e/s.png" "$work/e/fresh.png" || fail "the screenshot is not the finished run's picture"
    cut -d, -f1-8 "$work/e/st.csv" | cmp -s - <(cut -d, -f1-8 "$work/e/fresh.csv") ||
        fail "the stats are not the finished run's: $(tr '\n' '|' <"$work/e/st.csv")"
    [ "$(head -c 4 "$work/e/p.png" | tail -c 3)" = PNG ] || fail "the chart is not a PNG"
    local left
    left=$(find "$work/e" -name '.festo-*')
    [ -z "$left" ] || fail "temporaries left: $left"
    wait "$xvfb" 2>/dev/null
    testCase=""
}
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    displayLostInEditor
else
    skipRow "display-lost-in-editor" "it needs Xvfb and xdotool, which are not all installed"
fi
endRows
