#!/usr/bin/env bash
# view_cpu.sh - what showing the run costs: festo's CPU for a whole run at --speed max in the
# SDL2 window (status strip, waiting points and all), beyond what starting up costs.
#
#   scripts/view_cpu.sh [--size WxH] [--xscreen WxH] [--full-screen] [FESTO_BINARY]
#
# On an X server of its own (Xvfb, default screen 1920x1080, with openbox), two runs of the
# same size (default 640x480), windowed unless --full-screen:
#   start-up   the window opens and is ended (SIGTERM) at once: the CPU of opening it
#   whole run  --speed max (every wait 0) to the final wait, then a key
# CPU is festo's user + system time (/proc/PID/stat of the process, all its threads) read just
# before it ends. Prints both and their difference, which must stay under 1 s: however fast the
# steps come, the window shows at most one picture a display frame. Exits 1 if it does not, or
# if a run misbehaves. Not run by the test command: it measures CPU time, which a loaded machine
# distorts. FESTO_BINARY defaults to build/festo.
set -u

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
size=640x480 xscreen=1920x1080 festo=$root/build/festo mode=--windowed
while [ $# -gt 0 ]; do
    case $1 in
        --size) size=${2:?--size needs WxH}; shift 2 ;;
        --xscreen) xscreen=${2:?--xscreen needs WxH}; shift 2 ;;
        --full-screen) mode=""; shift ;;
        -h | --help) sed -n '2,/^set -u/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        -*) echo "view_cpu.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
        *) festo=$1; shift ;;
    esac
done
for tool in Xvfb xdotool openbox; do
    command -v "$tool" >/dev/null || { echo "view_cpu.sh: $tool is missing" >&2; exit 2; }
done
"$festo" --help | grep -q -- '--speed' || { echo "view_cpu.sh: $festo has no --speed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/festo-view-cpu.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

waitFor() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -ge "$deadline" ] && return 1
        sleep 0.05
    done
}

Xvfb -displayfd 3 -screen 0 "${xscreen}x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids=($! "${pids[@]}")
waitFor 20 test -s "$work/display" || { echo "view_cpu.sh: Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
openbox >/dev/null 2>&1 &
pids=($! "${pids[@]}")
waitFor 20 xdotool get_num_desktops >/dev/null 2>&1 || { echo "view_cpu.sh: openbox did not start" >&2; exit 1; }

ticks=$(getconf CLK_TCK)
# cpuOf PID: user + system seconds so far.
cpuOf() { awk -v t="$ticks" '{ printf "%.2f", ($14 + $15) / t }' "/proc/$1/stat"; }
hasWindow() { window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1); [ -n "$window" ]; }
titled() { case "$(xdotool getwindowname "$window" 2>/dev/null)" in *" - done") return 0 ;; *) return 1 ;; esac; }

# shellcheck disable=SC2086 # $mode is one word or none
"$festo" $mode --size "$size" --speed max >/dev/null 2>&1 &
pid=$!
pids=("$pid" "${pids[@]}")
waitFor 30 hasWindow || { echo "view_cpu.sh: no window" >&2; exit 1; }
sleep 0.2
startUp=$(cpuOf "$pid")
kill -TERM "$pid"
wait "$pid" 2>/dev/null

# shellcheck disable=SC2086
"$festo" $mode --size "$size" --speed max >/dev/null 2>&1 &
pid=$!
pids=("$pid" "${pids[@]}")
waitFor 30 hasWindow || { echo "view_cpu.sh: no window" >&2; exit 1; }
waitFor 600 titled || { echo "view_cpu.sh: the run did not reach its final wait in 600 s" >&2; exit 1; }
sleep 0.5  # the final picture
whole=$(cpuOf "$pid")
xdotool key --window "$window" space 2>/dev/null || xdotool key space
ended() { ! kill -0 "$pid" 2>/dev/null; }
waitFor 20 ended || { echo "view_cpu.sh: a key did not end the run" >&2; exit 1; }
wait "$pid"
code=$?
[ "$code" = 0 ] || { echo "view_cpu.sh: exit code $code after the final key" >&2; exit 1; }

beyond=$(awk -v a="$whole" -v b="$startUp" 'BEGIN { printf "%.2f", a - b }')
echo "size $size ${mode:---full-screen} on $xscreen: start-up ${startUp} s CPU, whole run ${whole} s, beyond start-up ${beyond} s"
awk -v x="$beyond" 'BEGIN { exit !(x < 1) }' || { echo "view_cpu.sh: over 1 s of CPU beyond start-up" >&2; exit 1; }
