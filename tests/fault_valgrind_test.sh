#!/usr/bin/env bash
# fault_valgrind_test.sh FESTO: headless 320x200 runs under valgrind's memcheck, each of which
# must report no memory error and no definite or indirect leak: a whole run (with a trace and
# a screenshot), a break in the middle of the recursive fill (the exit leaves from its deep
# stack), and node memory running out in the queue fill and in the stack fill (exit 203 with
# nodes still waiting in the container: those are reachable from the fill's local container,
# not lost, so they are not counted).
#
# Runs only on the normal build: a sanitizer build cannot run under valgrind, and checks the
# same things itself (fault_memory_test.sh). valgrind computes long double in double
# precision, so the figures (and with them the pixel and node counts) can differ by a few
# pixels from a native run; the node counts below are far from either end of both fills.
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

if ldd "$festo" 2>/dev/null | grep -q -e libasan -e libubsan; then
    skip "a sanitizer build; valgrind runs on the normal build"
fi
requireTools valgrind

# A memory error or a lost block makes valgrind end the run with this code instead of festo's.
valgrindCode=99

# check NAME EXPECTED_CODE FESTO_ARGS...: one run under memcheck.
check() {
    local name=$1 expected=$2
    shift 2
    local log=$work/$name.log
    bounded 120 valgrind --error-exitcode=$valgrindCode --leak-check=full \
        --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
        --log-file="$log" "$festo" --headless --size 320x200 "$@" >"$work/$name.out" 2>"$work/$name.err"
    local code=$?
    if [ "$code" -ne "$expected" ]; then
        echo "$name: valgrind says:"
        grep -E -A12 'Invalid|uninitialised|definitely lost in|indirectly lost in|Process terminating' "$log" |
            head -n 40
        fail "$name: exit code expected $expected, actual $code (valgrind's words above)"
    fi
    local summary
    summary=$(grep -o 'ERROR SUMMARY: [0-9]* errors' "$log")
    [ "$summary" = "ERROR SUMMARY: 0 errors" ] || fail "$name: expected 'ERROR SUMMARY: 0 errors', actual '$summary'"
    echo "$name: exit $code, $summary, $(grep -o 'in use at exit: .*' "$log")"
}

check whole-run 0 --trace "$work/trace.csv" --screenshot "$work/shot.png"
[ -s "$work/shot.png" ] || fail "whole-run: no screenshot written"
check break-in-panel-1 255 --keys "300:break"
check memory-out-in-queue 203 --fail-node-after 100
check memory-out-in-stack 203 --fail-node-after 700
grep -q "Runtime error 203 at stackFull\|Runtime error 203 at stackPush" "$work/memory-out-in-stack.err" ||
    fail "memory-out-in-stack: expected the failure in the stack fill, actual: $(tail -n 1 "$work/memory-out-in-stack.err")"

echo "fault_valgrind_test: all runs clean"
