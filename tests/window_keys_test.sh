#!/usr/bin/env bash
# window_keys_test.sh FESTO: the window back end's keyboard, break requests and signals, on an X
# server of its own (Xvfb), with keys sent by xdotool.
#
# The program's trace (--trace, one flushed row per painted pixel, with the real time of the
# paint) shows what the fill does: rows stop coming while a space holds it, and every key code
# read costs 100 ms between two rows. Cases, one program run each, windowed at 320x200:
#   codes    while paused: Shift, Ctrl, Alt and a character outside code page 437 give no code
#            (still paused); ö, Ctrl+A and the Up key give one (resumed); Up gives two codes,
#            so the row after it comes 100 ms late too; little CPU while paused; Ctrl+C while
#            paused ends with 255.
#   breaks   Ctrl+Pause while filling, SIGINT (sent to a background job, which a script starts
#            with SIGINT ignored), SIGTERM, and closing the window under a window manager
#            (openbox, when installed) each end the run with 255.
#   display  DISPLAY naming no X server: exit 1 and a line naming that display.
#   console  --interactive: after the fills the picture stays through F11 and x; r replays the
#            whole run (its rows again, after a second header row); q ends with 0.
# Skipped (exit 77) when Xvfb or xdotool is missing; without openbox, only the closing row is
# skipped, and named in the last line.
# Every process started here is ended on exit.
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=xdriver.sh
. "$(dirname "$0")/xdriver.sh"
requireTools Xvfb xdotool

dir=$work
testCase=setup
startX 1024x768

# startFesto [ARGS...]: a windowed run with a trace (through a FIFO, so its rows can be watched
# as they come), focused; sets festoPid and window.
startFesto() {
    trace=$dir/$testCase.csv
    followTrace "$dir/$testCase.fifo" "$trace" || fail "the trace reader did not start"
    track "$traceReader"
    "$festo" --windowed --size 320x200 --trace "$dir/$testCase.fifo" "$@" >"$dir/$testCase.out" 2>"$dir/$testCase.err" </dev/null &
    festoPid=$!
    track "$festoPid"
    waitFor 30 windowOf || fail "no visible window; stderr: $(tail -n 3 "$dir/$testCase.err")"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    # Panel 1's fill has begun once its rows arrive.
    waitFor 30 hasRows 3 || fail "no trace rows of a fill after 30 s"
}
rows() { echo $(($(wc -l <"$trace") - 1)); }
hasRows() { [ "$(rows)" -ge "$1" ]; }


# expectExit SECONDS CODE WHAT: the program ends within SECONDS with CODE.
expectExit() {
    rows=$((rows + 1))
    waitFor "$1" festoEnded || fail "$3: still running after $1 s"
    wait "$festoPid"
    local code=$?
    [ "$code" = "$2" ] || fail "$3: exit code expected $2, actual $code; stderr: $(tail -n 3 "$dir/$testCase.err")"
}

# expectPaused WHAT: no row for 0.7 s. expectRunning WHAT: rows keep coming.
expectPaused() {
    local before after
    before=$(rows)
    sleep 0.7
    after=$(rows)
    [ "$before" = "$after" ] || fail "$1: expected the fill paused, actual $((after - before)) rows in 0.7 s"
}
expectRunning() {
    local before
    before=$(rows)
    waitFor 5 hasRows $((before + 3)) || fail "$1: expected the fill running, actual $(($(rows) - before)) rows in 5 s"
}

# pause: a space, then the fill stands still (it reads the space at the end of its step and
# says so in the title; the rows it wrote before may still be on their way through the FIFO).
pause() {
    xdotool key space
    waitFor 5 titlePaused || fail "after a space: the title says '$(xdotool getwindowname "$window")' 5 s later"
    waitFor 5 settled || fail "after a space: rows still coming after 5 s"
    expectPaused "after a space"
}
titlePaused() { [[ "$(xdotool getwindowname "$window" 2>/dev/null)" == *": paused" ]]; }
settled() {
    local before
    before=$(rows)
    sleep 0.3
    [ "$before" = "$(rows)" ]
}

# timeOfRow N: the time_ms column of trace row N (1 = the first after the header).
timeOfRow() { sed -n "$(($1 + 1))p" "$trace" | awk -F, '{print $NF}'; }

cpuTicks() { awk '{print $14 + $15}' "/proc/$festoPid/stat"; }

caseCodes() {
    testCase=codes
    startFesto
    pause
    local key
    for key in Shift_L Control_L Alt_L EuroSign; do
        xdotool key "$key"
        expectPaused "after $key (no key code)"
    done

    local ticks hz
    ticks=$(cpuTicks)
    sleep 2
    ticks=$(($(cpuTicks) - ticks))
    hz=$(getconf CLK_TCK)
    [ $((ticks * 100)) -le $((hz * 2 * 10)) ] ||
        fail "paused: expected under 10 % CPU, actual $((ticks * 100 / (hz * 2))) %"

    for key in odiaeresis ctrl+a; do
        xdotool key "$key"
        expectRunning "after $key (one key code)"
        pause
    done

    # Up gives 0, which ends the pause, then 72, read by the next step: 100 ms more between
    # the first two rows after the pause.
    local paused
    paused=$(rows)
    xdotool key Up
    waitFor 5 hasRows $((paused + 3)) || fail "after Up: the fill did not resume"
    local first second
    first=$(timeOfRow $((paused + 1)))
    second=$(timeOfRow $((paused + 2)))
    [ $((second - first)) -ge 100 ] ||
        fail "after Up: expected its second code to cost 100 ms more, actual rows $((second - first)) ms apart"

    pause
    xdotool key ctrl+c
    expectExit 10 255 "Ctrl+C while paused"
}

caseBreaks() {
    testCase=breaks
    startFesto
    xdotool key ctrl+Pause
    expectExit 10 255 "Ctrl+Pause while filling"

    startFesto
    kill -INT "$festoPid"
    expectExit 10 255 "SIGINT"

    startFesto
    kill -TERM "$festoPid"
    expectExit 10 255 "SIGTERM"

    if ! command -v openbox >/dev/null; then
        skipRow "closing-the-window" "it needs openbox, which is not installed"
        return
    fi
    openbox >"$dir/openbox.log" 2>&1 &
    track $!
    # openbox manages windows once the X screen has desktops (an EWMH property it sets);
    # an Alt+F4 sent before that reaches nobody.
    waitFor 10 windowManagerReady || fail "openbox did not start managing the screen within 10 s"
    startFesto
    closeWindow
    expectExit 10 255 "closing the window"
}

caseDisplay() {
    testCase=display
    # Far above the numbers that X servers started with -displayfd take (the lowest free ones).
    local unused=$((40000 + RANDOM))
    while [ -e "/tmp/.X11-unix/X$unused" ] || [ -e "/tmp/.X$unused-lock" ]; do unused=$((unused + 1)); done
    rows=$((rows + 1))
    DISPLAY=:$unused bounded 30 "$festo" --windowed >"$dir/display.out" 2>"$dir/display.err"
    local code=$?
    [ "$code" = 1 ] || fail "DISPLAY=:$unused (no server): exit code expected 1, actual $code"
    grep -q "cannot open the display :$unused" "$dir/display.err" ||
        fail "DISPLAY=:$unused (no server): expected a line naming the display, actual: $(cat "$dir/display.err")"
}

caseConsole() {
    testCase=console
    local run=1114  # the rows of a whole run at 320x200
    startFesto --interactive --speed max
    waitFor 30 hasRows $run || fail "the run did not end: $(rows) rows"
    xdotool key F11 x
    sleep 0.5
    festoEnded && fail "F11 or x at the end ended the program"
    [ "$(rows)" = $run ] || fail "F11 or x at the end began another run"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key r
    waitFor 30 hasRows $((2 * run + 1)) || fail "r did not replay the run: $(rows) rows"
    [ "$(grep -c '^panel,' "$trace")" = 2 ] || fail "the replay has no header row of its own"
    cmp -s <(sed -n "2,$((run + 1))p" "$trace" | cut -d, -f1-7) <(sed -n "$((run + 3)),\$p" "$trace" | cut -d, -f1-7) ||
        fail "the replay's rows differ from the first run's"
    xdotool key q
    expectExit 10 0 "q at the end"
}

caseCodes
caseBreaks
caseDisplay
caseConsole
endRows
