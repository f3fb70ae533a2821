#!/usr/bin/env bash
# fault_signals_test.sh FESTO: signals at random moments, in both back ends.
#
# SIGINT, SIGTERM and SIGHUP end a run as a break does: exit 255 (or 0 when the run had ended
# already), nothing on stderr, the screenshot a whole PNG of the screen as it was, the trace a
# whole CSV of the rows so far (every line complete), and no temporary left. SIGPIPE and
# SIGXFSZ sent from outside never end a run: it ends normally (0). A signal also ends a run held
# up by a trace FIFO whose reader has stopped reading, and one waiting for a picture scene from
# a FIFO (which is waited for at most 10 s without a byte). Signals that end the process by
# default (SIGUSR1, SIGALRM, SIGSEGV, SIGABRT) still do, but leave no temporary. The headless
# rows use a 7680x4320 screen (a run of about half a second), the window rows a paced 320x200
# window on an X server of its own (Xvfb; without it they are skipped, and named in the last
# line). The moments come from $RANDOM and are printed with any failure, so a failing row can
# be run again.
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=xdriver.sh
. "$(dirname "$0")/xdriver.sh"

isPng() { [ "$(head -c 8 "$1" | od -An -c | tr -d ' ')" = '211PNG\r\n032\n' ]; }
isTrace() {
    [ "$(head -n 1 "$1")" = "panel,step,x,y,top,bottom,depth,time_ms" ] &&
        [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ] &&
        awk -F, 'NR > 1 && NF != 8 { bad = 1 } END { exit bad }' "$1"
}

# signalRow NAME SIGNALS DELAY CODES FESTO_ARGS...: runs festo with a screenshot and a trace in
# a fresh folder (each with an earlier file), sends SIGNALS (e.g. "PIPE,TERM", half a second
# apart) after DELAY seconds, and checks the
# end: an exit code among CODES (e.g. "255 0"), empty stderr, whole outputs, no temporary.
signalRow() {
    local name=$1 signal=$2 delay=$3 codes=$4
    shift 4
    rows=$((rows + 1))
    rm -rf "$work/o" && mkdir "$work/o"
    echo "earlier" >"$work/o/shot.png"
    echo "earlier" >"$work/o/trace.csv"
    "$festo" "$@" --screenshot "$work/o/shot.png" --trace "$work/o/trace.csv" </dev/null >"$work/out" 2>"$work/err" &
    local pid=$!
    # DELAY counts from the program's start, not from bash's fork: until the exec the process
    # is still a copy of bash (a builtin test, so that looking costs no process of its own).
    while [ ! /proc/$pid/exe -ef "$festo" ] && kill -0 "$pid" 2>/dev/null; do :; done
    sleep "$delay"
    local each
    for each in ${signal//,/ }; do
        kill "-$each" "$pid" 2>/dev/null
        [ "$each" = "${signal##*,}" ] || sleep 0.5
    done
    track "$pid"  # after the first signal: it takes milliseconds, and DELAY may be a few
    waitFor 30 processEnded "$pid" || fail "$name (SIG$signal after $delay s): still running 30 s later"
    wait "$pid"
    local code=$?
    # A sanitizer build warns once about the deep stack's context switch: not ours to check.
    sed -i '/^==[0-9]*==WARNING: ASan/d' "$work/err"
    [[ " $codes " == *" $code "* ]] || fail "$name (SIG$signal after $delay s): exit code expected one of $codes, actual $code; stderr: $(head -n 3 "$work/err")"
    [ -s "$work/err" ] && fail "$name (SIG$signal after $delay s): stderr expected empty, actual: $(head -n 3 "$work/err")"
    isPng "$work/o/shot.png" || fail "$name (SIG$signal after $delay s): the screenshot is not a whole PNG"
    isTrace "$work/o/trace.csv" || fail "$name (SIG$signal after $delay s): the trace is not a whole CSV: $(tail -c 100 "$work/o/trace.csv")"
    local left
    left=$(find "$work/o" -name '.festo-*')
    [ -z "$left" ] || fail "$name (SIG$signal after $delay s): temporaries left: $left"
}

# A moment in seconds between $1 and $2 milliseconds.
moment() {
    local ms=$(($1 + RANDOM % ($2 - $1)))
    printf '%d.%03d' $((ms / 1000)) $((ms % 1000))
}

headless=(--headless --size 7680x4320)
for signal in INT TERM HUP; do
    for _ in 1 2 3 4; do signalRow "headless" "$signal" "$(moment 20 700)" "255 0" "${headless[@]}"; done
done
for signal in PIPE XFSZ; do
    for _ in 1 2; do signalRow "headless-ignored" "$signal" "$(moment 20 500)" "0" "${headless[@]}"; done
done
# Signals whose default ends the process at once (no program end: an output not yet in place
# stays its earlier file), caught only to remove the temporaries before the signal takes its
# course.
fatal=(USR1 ALRM SEGV ABRT)
# A sanitizer's own handler takes SIGSEGV (its report, its exit code).
ldd "$festo" 2>/dev/null | grep -q libasan && fatal=(USR1 ALRM ABRT)
for signal in "${fatal[@]}"; do
    rows=$((rows + 1))
    rm -rf "$work/o" && mkdir "$work/o"
    echo "earlier" >"$work/o/shot.png"
    echo "earlier" >"$work/o/trace.csv"
    delay=$(moment 20 500)
    "$festo" "${headless[@]}" --screenshot "$work/o/shot.png" --trace "$work/o/trace.csv" </dev/null >/dev/null 2>&1 &
    pid=$!
    track "$pid"
    sleep "$delay"
    kill "-$signal" "$pid"
    { wait "$pid"; } 2>/dev/null  # without bash's own line about the signal
    code=$?
    want=$((128 + $(kill -l "$signal")))
    # A run that was over before the signal ends with 0 and whole files.
    if [ "$code" -eq 0 ]; then
        if ! isPng "$work/o/shot.png" || ! isTrace "$work/o/trace.csv"; then
            fail "fatal SIG$signal after $delay s: exit 0 but outputs not whole"
        fi
    else
        [ "$code" -eq "$want" ] || fail "fatal SIG$signal after $delay s: exit code expected $want, actual $code"
        # Each output is its earlier file, or whole when the signal came after the run had put
        # it in place (the process may still be ending then): never a part of either.
        [ "$(cat "$work/o/shot.png")" = "earlier" ] || isPng "$work/o/shot.png" ||
            fail "fatal SIG$signal after $delay s: the screenshot is neither the earlier file nor a whole PNG"
        [ "$(cat "$work/o/trace.csv")" = "earlier" ] || isTrace "$work/o/trace.csv" ||
            fail "fatal SIG$signal after $delay s: the trace is neither the earlier file nor a whole CSV"
    fi
    left=$(find "$work/o" -name '.festo-*')
    [ -z "$left" ] || fail "fatal SIG$signal after $delay s: temporaries left: $left"
done
# A trace FIFO whose reader holds it but never reads: the run blocks once the pipe is full,
# and a signal still ends it (255), the stream cut where it was, the screenshot whole.
for signal in INT TERM; do
    rows=$((rows + 1))
    rm -rf "$work/o" && mkdir "$work/o" && mkfifo "$work/o/stalled"
    sleep 600 <>"$work/o/stalled" &
    stalled=$!
    track "$stalled"
    holdsFifo() { [ "$(readlink "/proc/$stalled/fd/0")" = "$work/o/stalled" ]; }
    waitFor 5 holdsFifo || fail "stalled-reader: the reader does not hold the FIFO 5 s after its start"
    "$festo" "${headless[@]}" --screenshot "$work/o/shot.png" --trace "$work/o/stalled" </dev/null >"$work/out" 2>"$work/err" &
    pid=$!
    track "$pid"
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "stalled-reader: the run did not block on the full FIFO"
    kill "-$signal" "$pid"
    waitFor 10 processEnded "$pid" || fail "stalled-reader (SIG$signal): still running 10 s after the signal"
    wait "$pid"
    code=$?
    sed -i '/^==[0-9]*==WARNING: ASan/d' "$work/err"
    [ "$code" -eq 255 ] || fail "stalled-reader (SIG$signal): exit code expected 255, actual $code; stderr: $(head -n 2 "$work/err")"
    [ -s "$work/err" ] && fail "stalled-reader (SIG$signal): stderr expected empty, actual: $(head -n 2 "$work/err")"
    isPng "$work/o/shot.png" || fail "stalled-reader (SIG$signal): the screenshot is not a whole PNG"
    [ -p "$work/o/stalled" ] || fail "stalled-reader (SIG$signal): the FIFO was replaced"
    kill "$stalled" 2>/dev/null
    { wait "$stalled"; } 2>/dev/null
done
# A picture scene read from a FIFO, before anything is drawn. With no writer, or with one that
# holds the FIFO open and writes nothing, a signal ends the wait as a break: 255, nothing on
# stderr, the screenshot's earlier file as it was (nothing was drawn), no temporary. Without a
# signal such a writer is refused once nothing has come for 10 s: 2 and one line. A writer
# that pauses for less than that is waited for, and the run goes on.
# pictureFifoRow NAME SIGNAL WRITER: WRITER "none", "stalled", or "slow" (the picture with a
# pause of 3 s in it); SIGNAL "none" or one to send after a second.
pictureFifoRow() {
    local name=$1 signal=$2 writer=$3 code started elapsed
    rows=$((rows + 1))
    rm -rf "$work/o" && mkdir "$work/o" && mkfifo "$work/o/in.png"
    echo "earlier" >"$work/o/shot.png"
    case $writer in
        stalled) sleep 600 >"$work/o/in.png" & ;;
        slow) { head -c 100 "$work/picture.png"; sleep 3; tail -c +101 "$work/picture.png"; } >"$work/o/in.png" & ;;
    esac
    [ "$writer" = none ] || track $!
    started=$SECONDS
    "$festo" --headless --size 320x200 --speed max --scene "$work/o/in.png" --screenshot "$work/o/shot.png" \
        </dev/null >"$work/out" 2>"$work/err" &
    local pid=$!
    track "$pid"
    if [ "$signal" != none ]; then
        sleep 1
        kill -0 "$pid" 2>/dev/null || fail "$name: the run did not wait for the FIFO"
        kill "-$signal" "$pid"
    fi
    waitFor 30 processEnded "$pid" || fail "$name: still running 30 s later"
    wait "$pid"
    code=$? elapsed=$((SECONDS - started))
    sed -i '/^==[0-9]*==WARNING: ASan/d' "$work/err"
    case $writer/$signal in
        slow/none)
            [ "$code" -eq 0 ] || fail "$name: exit code expected 0, actual $code; stderr: $(head -n 2 "$work/err")"
            isPng "$work/o/shot.png" || fail "$name: the screenshot is not a whole PNG" ;;
        stalled/none)
            [ "$code" -eq 2 ] || fail "$name: exit code expected 2, actual $code; stderr: $(head -n 2 "$work/err")"
            [ "$elapsed" -ge 9 ] || fail "$name: refused after $elapsed s, before the 10 s bound"
            if [ "$(wc -l <"$work/err")" -ne 1 ] ||
                ! grep -q "^festo: --scene $work/o/in.png: cannot read it: nothing came through it for 10 s" "$work/err"; then
                fail "$name: expected the one line about the 10 s, actual: $(head -n 3 "$work/err")"
            fi ;;
        *)
            [ "$code" -eq 255 ] || fail "$name (SIG$signal): exit code expected 255, actual $code; stderr: $(head -n 2 "$work/err")"
            [ -s "$work/err" ] && fail "$name (SIG$signal): stderr expected empty, actual: $(head -n 2 "$work/err")"
            [ "$(cat "$work/o/shot.png")" = earlier ] || fail "$name (SIG$signal): the earlier screenshot was replaced" ;;
    esac
    [ -p "$work/o/in.png" ] || fail "$name: the FIFO was replaced"
    local left
    left=$(find "$work/o" -name '.festo-*')
    [ -z "$left" ] || fail "$name: temporaries left: $left"
}
bounded 30 "$festo" --headless --size 320x200 --speed max --edit --save-scene "$work/picture.png" >/dev/null 2>&1 ||
    fail "cannot make a picture with --save-scene"
pictureFifoRow picture-fifo-no-writer INT none
pictureFifoRow picture-fifo-stalled-writer TERM stalled
pictureFifoRow picture-fifo-stalled-writer HUP stalled
pictureFifoRow picture-fifo-stalled-writer-refused none stalled
pictureFifoRow picture-fifo-slow-writer none slow

# A signal while the program sits at its final wait (keys make the wait long in virtual time
# only, so this is the window's case below) and right at the start, before anything is drawn.
signalRow "headless-at-start" INT 0.005 "255 0" "${headless[@]}"
# SIGTERM in the first milliseconds (not ignored, unlike a background job's SIGINT), while the
# program starts: the handlers are in place before the slow part of starting, the loading of
# the chart's module (cairo, for --plot) or the window's (SDL2), so the signal is a break and
# never the death of the process.
# A sanitizer's own runtime starts before main and takes longer than these moments: the rows
# are the program's, not the sanitizer's, so they run in a build without one.
sanitized=false
ldd "$festo" | grep -q -E 'libasan|libubsan' && sanitized=true
if $sanitized; then
    skipRow "headless-plot-at-start" "a sanitizer's runtime starts before the program's handlers can"
else
    for _ in 1 2 3 4; do
        signalRow "headless-plot-at-start" TERM "$(moment 3 15)" "255 0" "${headless[@]}" --plot "$work/o/plot.png"
    done
fi

# A recording run of a large screen starts with its buffers, some 200 MB zeroed before anything
# is drawn, then outlines the walls and copies the whole screen: a signal in any of it ends the
# run as a break, soon. Before the first picture (the screen opened, its scene drawn and the
# recording's first frame taken) every output is its earlier file; later each is whole.
# recordSignalRow DELAY: SIGTERM DELAY seconds after the start, or with DELAY "buffers" as soon
# as the run holds 64 MiB (the screen's 32 MiB and a first part of the others), when the screen
# has not opened yet: the run then ends before it, each output its earlier file. The end
# within 2 s of the signal.
recordSignalRow() {
    local delay=$1 code sentAt endedAt f pages
    rows=$((rows + 1))
    rm -rf "$work/o" && mkdir "$work/o"
    for f in shot.png trace.csv r.gif; do echo "earlier" >"$work/o/$f"; done
    "$festo" "${headless[@]}" --record "$work/o/r.gif" --screenshot "$work/o/shot.png" --trace "$work/o/trace.csv" \
        </dev/null >"$work/out" 2>"$work/err" &
    local pid=$!
    track "$pid"
    while [ ! /proc/$pid/exe -ef "$festo" ] && kill -0 "$pid" 2>/dev/null; do :; done
    if [ "$delay" = buffers ]; then
        # A busy wait, to catch the moment; bounded, for a run that never gets there.
        local deadline=$((SECONDS + 10))
        while read -r _ pages _ 2>/dev/null <"/proc/$pid/statm" && [ "$pages" -lt 16384 ]; do
            [ "$SECONDS" -lt "$deadline" ] || fail "headless-record: the run did not hold 64 MiB within 10 s ($pages pages)"
        done
    else
        sleep "$delay"
    fi
    sentAt=$(date +%s%N)
    kill -TERM "$pid" 2>/dev/null
    waitFor 30 processEnded "$pid" || fail "headless-record (SIGTERM after $delay s): still running 30 s later"
    endedAt=$(date +%s%N)
    wait "$pid"
    code=$?
    sed -i '/^==[0-9]*==WARNING: ASan/d' "$work/err"
    [[ " 255 0 " == *" $code "* ]] || fail "headless-record (SIGTERM after $delay s): exit code expected 255 or 0, actual $code; stderr: $(head -n 3 "$work/err")"
    [ -s "$work/err" ] && fail "headless-record (SIGTERM after $delay s): stderr expected empty, actual: $(head -n 3 "$work/err")"
    [ $(((endedAt - sentAt) / 1000000)) -lt 2000 ] ||
        fail "headless-record (SIGTERM after $delay s): ended $(((endedAt - sentAt) / 1000000)) ms after the signal"
    [ "$(cat "$work/o/shot.png")" = earlier ] || isPng "$work/o/shot.png" ||
        fail "headless-record (SIGTERM after $delay s): the screenshot is neither the earlier file nor a whole PNG"
    [ "$(cat "$work/o/trace.csv")" = earlier ] || isTrace "$work/o/trace.csv" ||
        fail "headless-record (SIGTERM after $delay s): the trace is neither the earlier file nor a whole CSV"
    if [ "$(cat "$work/o/r.gif")" != earlier ] && { [ "$(head -c 6 "$work/o/r.gif")" != GIF89a ] ||
        [ "$(tail -c 1 "$work/o/r.gif" | od -An -tx1 | tr -d ' ')" != 3b ]; }; then
        fail "headless-record (SIGTERM after $delay s): the recording is neither the earlier file nor a whole GIF"
    fi
    # Before the first picture every output stays its earlier file, after it none does.
    local earlier=0
    for f in shot.png trace.csv r.gif; do [ "$(cat "$work/o/$f")" = earlier ] && earlier=$((earlier + 1)); done
    [ "$earlier" -eq 0 ] || [ "$earlier" -eq 3 ] ||
        fail "headless-record (SIGTERM after $delay s): $earlier of the 3 outputs are their earlier files, the others written"
    if [ "$delay" = buffers ] && [ "$(cat "$work/o/shot.png")" != earlier ]; then
        fail "headless-record (SIGTERM while the buffers are made): the run went on to open the screen"
    fi
    local left
    left=$(find "$work/o" -name '.festo-*')
    [ -z "$left" ] || fail "headless-record (SIGTERM after $delay s): temporaries left: $left"
}
for _ in 1 2; do recordSignalRow buffers; done
for _ in 1 2 3; do recordSignalRow "$(moment 20 400)"; done

if ! command -v Xvfb >/dev/null; then
    skipRow "window (7 rows)" "they need Xvfb, which is not installed"
    endRows
    exit 0
fi
startX 1024x768
window=(--windowed --size 320x200)
if $sanitized; then
    skipRow "window-at-start" "a sanitizer's runtime starts before the program's handlers can"
else
    for _ in 1 2 3; do signalRow "window-at-start" TERM "$(moment 3 30)" "255" "${window[@]}"; done
fi
for signal in INT TERM HUP; do
    for _ in 1 2; do signalRow "window" "$signal" "$(moment 200 4000)" "255" "${window[@]}"; done
done
# Ignored signals first: the run goes on, and the SIGTERM after them ends it.
signalRow "window-ignored" PIPE,XFSZ,TERM 1.5 "255" "${window[@]}"
endRows
