#!/usr/bin/env bash
# trace_cost.sh - what the trace costs a whole run: festo headless with --trace into a file in
# memory, against the same run without it, side by side.
#
#   scripts/trace_cost.sh [--size WxH] [--runs N] [FESTO_BINARY]
#
# Runs `festo --headless --size WxH` (default 7680x4320: about a million trace rows) with
# `--trace` into a file on /dev/shm, which lives in memory (no disk is timed), and without it,
# in pairs: one of each, the order swapped every pair, N pairs (default 11) after one pair not
# counted. Each run is timed from its start to its end (bash's EPOCHREALTIME, to the
# microsecond). Prints the trace's rows and bytes, then the traced and untraced wall times and
# the ratio traced / untraced pair by pair, each as min / median / max. Exits 1 when the median
# ratio is above 2.5, or a run fails. On a shared machine the times move between runs; the
# ratio of a pair, taken in the same second, moves far less.
# FESTO_BINARY defaults to build/festo (scripts/festo.sh run builds it).
set -u

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
size=7680x4320 runs=11 festo=$root/build/festo
while [ $# -gt 0 ]; do
    case $1 in
        --size) size=${2:?--size needs WxH}; shift 2 ;;
        --runs) runs=${2:?--runs needs a number}; shift 2 ;;
        -h | --help) sed -n '2,/^set -u/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        -*) echo "trace_cost.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
        *) festo=$1; shift ;;
    esac
done
bound=2.5

die() {
    echo "trace_cost.sh: $*" >&2
    exit 1
}
[ -x "$festo" ] || die "no festo binary at $festo (build it: scripts/festo.sh run --help)"
case $runs in '' | *[!0-9]* | 0) die "--runs $runs: expected a whole number above 0" ;; esac
[ -d /dev/shm ] || die "no /dev/shm to write the trace into"

dir=$(mktemp -d /dev/shm/festo-trace-cost.XXXXXX)
# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() { rm -rf "$dir"; }
trap cleanup EXIT
trap 'exit 1' INT TERM

# One run, traced or not; prints its wall time in microseconds.
timeRun() {
    local traced=$1 start end
    local args=(--headless --size "$size")
    [ "$traced" = yes ] && args+=(--trace "$dir/trace.csv")
    start=${EPOCHREALTIME/./}
    "$festo" "${args[@]}" >/dev/null 2>"$dir/stderr" || die "festo ${args[*]} ended with $?: $(cat "$dir/stderr")"
    end=${EPOCHREALTIME/./}
    echo $((end - start))
}

tracedTimes=() plainTimes=() ratios=()
for ((pair = 0; pair <= runs; ++pair)); do
    if ((pair % 2 == 0)); then
        traced=$(timeRun yes) || exit 1
        plain=$(timeRun no) || exit 1
    else
        plain=$(timeRun no) || exit 1
        traced=$(timeRun yes) || exit 1
    fi
    ((pair == 0)) && continue  # the warm-up pair: files and caches settle
    tracedTimes+=("$traced") plainTimes+=("$plain")
    ratios+=("$(awk -v a="$traced" -v b="$plain" 'BEGIN { printf "%.3f", a / b }')")
done

# min / median / max of the numbers given, with `scale` dividing each and `format` for each.
summary() {
    local scale=$1 format=$2
    shift 2
    printf '%s\n' "$@" | sort -g | awk -v s="$scale" -v f="$format" '
        { v[NR] = $1 / s }
        END { printf f " / " f " / " f "\n", v[1], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[NR] }'
}

rows=$(($(wc -l <"$dir/trace.csv") - 1))
bytes=$(wc -c <"$dir/trace.csv")
echo "festo --headless --size $size, $runs pairs (traced into /dev/shm, untraced), min / median / max"
echo "trace: $rows rows, $bytes bytes"
echo "traced:   $(summary 1000 %.1f "${tracedTimes[@]}") ms"
echo "untraced: $(summary 1000 %.1f "${plainTimes[@]}") ms"
line=$(summary 1 %.2f "${ratios[@]}")
echo "traced / untraced, pair by pair: $line (bound $bound)"
median=$(echo "$line" | awk -F' / ' '{ print $2 }')
awk -v m="$median" -v b="$bound" 'BEGIN { exit !(m <= b) }' || die "the median ratio $median is above $bound"
