#!/usr/bin/env bash
# record_bench.sh - what --record costs on whole headless runs, against the targets.
#
#   scripts/record_bench.sh [FESTO] [REPETITIONS]
#
# FESTO is the program to measure (default build/festo, a Release-with-debug-info build), each
# run repeated REPETITIONS times (default 3; the median time is shown). The runs record into a
# folder in memory (/dev/shm, else /tmp), so the time is that of composing and encoding. Prints
# per run the wall time, the file's size and the targets ("met" or "MISSED"): the default run at
# 640x480 and 1920x1080, the square scene in a race against the same one after the other (at
# most 1.5 times the time), a key scripted as far ahead as the script allows, and how long after
# a SIGTERM the program ends while it records (in a run at 1920x1080, and at 7680x4320 while its
# first frame, the whole canvas, is encoded). A run is stopped after 60 s (a program that
# records a far key's whole wait). The exit code is 1 when a target was missed.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
festo=${1:-$root/build/festo}
repetitions=${2:-3}
[ -x "$festo" ] || {
    echo "record_bench: no program at $festo (build it first)" >&2
    exit 2
}
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/record_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
missed=0

now() { date +%s.%N; }

# median N...: the middle of the numbers.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# timed ARGS...: runs festo with ARGS recording into $work/r.gif, $repetitions times; sets
# $seconds (the median) and $bytes.
timed() {
    local times=() start i
    for ((i = 0; i < repetitions; i++)); do
        start=$(now)
        # A program that records a far key's whole wait would fill the folder: stopped at 60 s.
        timeout 60 "$festo" --headless "$@" --record "$work/r.gif" >/dev/null 2>&1
        times+=("$(echo "$(now) - $start" | bc)")
    done
    seconds=$(median "${times[@]}")
    bytes=$(stat -c %s "$work/r.gif")
}

# verdict VALUE LIMIT: "met" when VALUE < LIMIT, else "MISSED" (and the exit code becomes 1).
verdict() {
    if [ "$(echo "$1 < $2" | bc)" = 1 ]; then echo met; else
        echo MISSED
        missed=1
    fi
}

row() { printf '%-48s %8s s %12s bytes   %s\n' "$@"; }

echo "record_bench: $festo, median of $repetitions"
timed --size 640x480
row "640x480, speed 1" "$seconds" "$bytes" \
    "time < 0.3 s: $(verdict "$seconds" 0.3), size < 400 KB: $(verdict "$bytes" 400000)"
timed --size 1920x1080
row "1920x1080, speed 1" "$seconds" "$bytes" \
    "time < 10 s: $(verdict "$seconds" 10), size < 5 MB: $(verdict "$bytes" 5000000)"
timed --scene square
sequential=$seconds
row "640x480, --scene square" "$seconds" "$bytes" ""
timed --scene square --race
ratio=$(echo "scale=2; $seconds / $sequential" | bc)
row "640x480, --scene square --race" "$seconds" "$bytes" "race/sequential $ratio <= 1.5: $(verdict "$ratio" 1.51)"
timed --keys 9223372036854775:enter
row "640x480, --keys 9223372036854775:enter" "$seconds" "$bytes" \
    "time < 5 s: $(verdict "$seconds" 5), size < 5 MB: $(verdict "$bytes" 5000000)"

# signalled DELAY ARGS...: the seconds from a SIGTERM, DELAY seconds after the start, to the end.
signalled() {
    local delay=$1 pid sent
    shift
    "$festo" --headless "$@" --record "$work/s.gif" >/dev/null 2>&1 &
    pid=$!
    sleep "$delay"
    sent=$(now)
    kill -TERM "$pid"
    wait "$pid"
    echo "$(now) - $sent" | bc
}
for shape in "0.3 --size 1920x1080" "0.25 --size 7680x4320"; do
    read -r delay arguments <<<"$shape"
    latencies=()
    for ((i = 0; i < repetitions; i++)); do
        # shellcheck disable=SC2086 # the arguments are words
        latencies+=("$(signalled "$delay" $arguments)")
    done
    latency=$(median "${latencies[@]}")
    row "SIGTERM after ${delay} s, $arguments: ends after" "$latency" "-" "< 0.1 s: $(verdict "$latency" 0.1)"
done
exit $missed
