#!/usr/bin/env bash
# pacing.sh - how faithfully festo keeps its waits in a real window, and what waiting costs.
#
#   scripts/pacing.sh [--size WxH] [--xscreen WxH] [FESTO_BINARY]
#
# Runs one paced demonstration in the SDL2 window (windowed, default 320x200) on an X server of
# its own (Xvfb, default screen 1024x768), with a trace, and compares it with a headless run of
# the same size, whose virtual clock moves by exactly the nominal waits (15 ms per step of
# panels 1 to 3, 75 ms per span of panel 4):
#   wall / nominal   real time from starting the process to the last paint, over the nominal
#                    waits before that paint (the last trace row's virtual time); must be <= 1.02
#   waits / nominal  the same from the trace alone (real time_ms of the last row, counted from
#                    the moment the window opened): the drift of the waits themselves
#   CPU / wall       festo's CPU time (all its threads, /proc/PID/schedstat, to the nanosecond)
#                    over the real time from its first paint to its last; must be <= 0.05 with
#                    the trace, whose reader gets a row at every step
# then the CPU at the final key wait, and that a key ends the run with exit code 0. A second
# window run, with the strip and no trace (what a person watching costs), measures its CPU from
# 1 s after its start to 1 s before the nominal last paint; must be <= 0.02. Prints one line per
# panel (nominal and real duration) and the figures; exits 1 if a bound is broken or a run
# misbehaves. Takes twice the nominal run time and a few seconds (about 40 s at 320x200).
# Not run by the test command: it measures real time, which a loaded CI machine distorts.
# FESTO_BINARY defaults to build/festo (scripts/festo.sh run builds it).
set -u

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
size=320x200 xscreen=1024x768 festo=$root/build/festo
while [ $# -gt 0 ]; do
    case $1 in
        --size) size=${2:?--size needs WxH}; shift 2 ;;
        --xscreen) xscreen=${2:?--xscreen needs WxH}; shift 2 ;;
        -h | --help) sed -n '2,/^set -u/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        -*) echo "pacing.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
        *) festo=$1; shift ;;
    esac
done
wallBound=1.02 tracedCpuBound=0.05 cpuBound=0.02

die() {
    echo "pacing.sh: $*" >&2
    exit 1
}
[ -x "$festo" ] || die "no festo binary at $festo (build it: scripts/festo.sh run --help)"
for tool in Xvfb xdotool awk; do
    command -v "$tool" >/dev/null || die "$tool is missing (scripts/festo.sh test installs it)"
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/festo-pacing.XXXXXX")
xvfbPid="" festoPid="" catPid=""
# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
    [ -n "$festoPid" ] && kill -KILL "$festoPid" 2>/dev/null
    [ -n "$catPid" ] && kill -KILL "$catPid" 2>/dev/null
    [ -n "$xvfbPid" ] && kill -TERM "$xvfbPid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

nowMs() { echo $(($(date +%s%N) / 1000000)); }
cpuTicks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }
# cpuNs PID: the CPU time of all the process's threads so far, in nanoseconds.
cpuNs() {
    local task sum=0 ns
    for task in /proc/"$1"/task/*; do
        read -r ns _ <"$task/schedstat" 2>/dev/null && sum=$((sum + ns))
    done
    echo "$sum"
}
hz=$(getconf CLK_TCK)
lines() { if [ -f "$1" ]; then wc -l <"$1"; else echo 0; fi; }

# The nominal run: the headless back end's clock is the sum of the waits.
"$festo" --headless --size "$size" --trace "$dir/nominal.csv" >/dev/null 2>"$dir/nominal.err" ||
    die "the headless run failed: $(tail -n 2 "$dir/nominal.err")"
rows=$(($(lines "$dir/nominal.csv") - 1))
read -r nominalTotal nominalLast < <(awk -F, 'NR > 1 { s += ($1 == 4 ? 75 : 15); t = $8 } END { print s, t }' "$dir/nominal.csv")
echo "nominal run at $size: $rows trace rows, $nominalTotal ms of waits, the last paint at $nominalLast ms"

Xvfb -displayfd 3 -screen 0 "${xscreen}x24" -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfbPid=$!
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
[ -s "$dir/display" ] || die "Xvfb did not start: $(tail -n 2 "$dir/xvfb.log")"
DISPLAY=:$(head -n 1 "$dir/display")
export DISPLAY
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# The trace goes through a FIFO into the file that is watched: a trace file of its own is put in
# place only when the run ends, while a FIFO gets each row as it is painted.
trace=$dir/window.csv
mkfifo "$dir/window.fifo" || die "cannot make a FIFO in $dir"
cat "$dir/window.fifo" >"$trace" &
catPid=$!
started=$(nowMs)
"$festo" --windowed --size "$size" --trace "$dir/window.fifo" </dev/null >"$dir/festo.out" 2>"$dir/festo.err" &
festoPid=$!

# waitRows N DEADLINE_MS STEP_S: until the trace has N rows; false if festo ends or time runs out.
waitRows() {
    while [ $(($(lines "$trace") - 1)) -lt "$1" ]; do
        kill -0 "$festoPid" 2>/dev/null || return 1
        [ "$(nowMs)" -lt "$2" ] || return 1
        sleep "$3"
    done
}
limit=$((started + nominalTotal * 2 + 30000))
waitRows 1 "$limit" 0.005 || die "no trace row from the window run: $(tail -n 2 "$dir/festo.err")"
firstAt=$(nowMs) firstCpu=$(cpuNs "$festoPid") firstXvfbCpu=$(cpuTicks "$xvfbPid")
# Coarse polling until a second before the nominal end, then fine, so that the polling itself
# neither loads the machine nor delays the moment seen.
waitRows $((rows * 9 / 10)) "$((started + nominalLast - 1000))" 0.2
waitRows "$rows" "$limit" 0.005 || die "the window run did not reach its last paint: $(tail -n 2 "$dir/festo.err")"
lastAt=$(nowMs) lastCpu=$(cpuNs "$festoPid") lastXvfbCpu=$(cpuTicks "$xvfbPid")

# The final wait: the screen stands, nothing should run.
sleep 1.5
idleCpu=$(cpuTicks "$festoPid")
sleep 1
idleCpu=$(($(cpuTicks "$festoPid") - idleCpu))
kill -0 "$festoPid" 2>/dev/null || die "festo ended before a key was pressed at the final wait"
window=$(xdotool search --onlyvisible --pid "$festoPid" 2>/dev/null | head -n 1)
[ -n "$window" ] || die "no visible window of festo"
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key Return
for _ in $(seq 100); do kill -0 "$festoPid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$festoPid" 2>/dev/null; then
    die "festo still running 10 s after Enter at the final wait"
fi
wait "$festoPid"
code=$?
festoPid=""
wait "$catPid"  # the trace's last bytes are in the file

echo
echo "panel  rows  nominal ms  real ms  real/nominal"
awk -F, -v last="$nominalTotal" -v vLastRow="$nominalLast" '
    FNR == 1 { next }
    FILENAME == ARGV[1] { if (!($1 in vStart)) vStart[$1] = $8; n[$1]++; next }
    { if (!($1 in rStart)) rStart[$1] = $8; rLast = $8 }
    END {
        for (p = 1; p <= 4; ++p) {
            vEnd = p < 4 ? vStart[p + 1] : last
            rEnd = p < 4 ? rStart[p + 1] : rLast + (last - vLastRow)
            printf "%5d %5d %11d %8d %13.4f\n", p, n[p], vEnd - vStart[p], rEnd - rStart[p], (rEnd - rStart[p]) / (vEnd - vStart[p])
        }
    }
' "$dir/nominal.csv" "$trace"

# The run a person watches: the strip, no trace.
"$festo" --windowed --size "$size" </dev/null >"$dir/watched.out" 2>"$dir/watched.err" &
festoPid=$!
sleep 1
watchedFrom=$(nowMs) watchedCpu=$(cpuNs "$festoPid")
sleep "$(awk -v n="$nominalLast" 'BEGIN { printf "%.3f", n / 1000 - 2 }')"
watchedCpu=$(($(cpuNs "$festoPid") - watchedCpu)) watchedMs=$(($(nowMs) - watchedFrom))
kill -0 "$festoPid" 2>/dev/null || die "the run without a trace ended early: $(tail -n 2 "$dir/watched.err")"
kill -TERM "$festoPid"
wait "$festoPid" 2>/dev/null
festoPid=""
watchedCpuMs=$((watchedCpu / 1000000))

lastReal=$(tail -n 1 "$trace" | cut -d, -f8)
wall=$((lastAt - started)) paced=$((lastAt - firstAt))
cpuMs=$(((lastCpu - firstCpu) / 1000000)) xvfbMs=$(((lastXvfbCpu - firstXvfbCpu) * 1000 / hz))
startup=$((firstAt - started - $(sed -n 2p "$trace" | cut -d, -f8)))
read -r wallRatio waitsRatio tracedCpuRatio xvfbRatio cpuRatio < <(awk -v w="$wall" -v r="$lastReal" \
    -v n="$nominalLast" -v c="$cpuMs" -v p="$paced" -v x="$xvfbMs" -v wc="$watchedCpuMs" -v wm="$watchedMs" \
    'BEGIN { printf "%.4f %.4f %.4f %.4f %.4f\n", w / n, r / n, c / p, x / p, wc / wm }')
echo
echo "window run at $size on an X screen of $xscreen (DISPLAY=$DISPLAY)"
echo "  start-up (process start to the first paint, less its trace time): ~$startup ms"
echo "  wall / nominal:  $wall ms / $nominalLast ms = $wallRatio   (bound $wallBound)"
echo "  waits / nominal: $lastReal ms / $nominalLast ms = $waitsRatio   (trace times only)"
echo "  CPU / wall while paced, traced: $cpuMs ms / $paced ms = $tracedCpuRatio   (bound $tracedCpuBound; Xvfb besides: $xvfbRatio)"
echo "  CPU at the final wait: $((idleCpu * 1000 / hz)) ms in 1 s"
echo "  exit code after Enter at the final wait: $code"
echo "  CPU / wall while paced, strip shown, no trace: $watchedCpuMs ms / $watchedMs ms = $cpuRatio   (bound $cpuBound)"

broken=0
awk -v a="$wallRatio" -v b="$wallBound" 'BEGIN { exit !(a > b) }' && { echo "FAIL: wall / nominal $wallRatio is above $wallBound"; broken=1; }
awk -v a="$tracedCpuRatio" -v b="$tracedCpuBound" 'BEGIN { exit !(a > b) }' &&
    { echo "FAIL: CPU / wall with the trace $tracedCpuRatio is above $tracedCpuBound"; broken=1; }
awk -v a="$cpuRatio" -v b="$cpuBound" 'BEGIN { exit !(a > b) }' && { echo "FAIL: CPU / wall $cpuRatio is above $cpuBound"; broken=1; }
[ "$code" -eq 0 ] || { echo "FAIL: exit code $code after the final key, expected 0"; broken=1; }
[ "$broken" -eq 0 ] && echo "pacing: within bounds"
exit "$broken"
