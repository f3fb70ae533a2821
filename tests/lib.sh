# lib.sh - what every shell test of festo shares: the program under test, failure reports, a
# work folder of its own, the end of its child processes, and skips.
#
# Who uses it: every tests/*_test.sh, sourced first thing (". "$(dirname "$0")/lib.sh"), with
# the script's own arguments still in place; CTest runs each script as "bash SCRIPT FESTO".
#
# After sourcing:
#   testName     the script's name without ".sh", the first word of every report
#   festo        the program under test (the first argument), as an absolute path
#   work         a fresh folder, removed when the script ends however it ends (kept after a
#                failure when FESTO_KEEP_WORK=1, to look at)
#   testCase     optional: set it to name the case in progress; reports then carry it
# Operations:
#   fail MESSAGE       prints "FAIL testName [testCase]: MESSAGE" and ends the script with 1.
#                      In a subshell (a case run with &) it ends that subshell only: wait for
#                      it and fail on its status.
#   skip REASON        prints "testName: skipped: REASON" and ends with 77, CTest's skip code:
#                      for a script none of whose rows can run here
#   requireTools T...  skips unless every T is on PATH: a missing tool is never a silent pass
#   rows               the count of rows that ran; a script adds 1 for each row it checks
#   skipRow NAME WHY   a row that cannot run here (no tmpfs mount, no X server): prints
#                      "testName: NAME skipped: WHY" and is named again at the end
#   endRows            the last line: "testName: all N rows passed", followed by the skipped
#                      rows and why, if any. When no row ran but some were skipped, it is a
#                      skip instead (exit 77)
#   track PID          the process is ended (TERM, then KILL) when the script ends; also from
#                      subshells. Children end newest first: the program before its window
#                      manager before its X server.
#   say MESSAGE        a progress line, with the case
#   waitFor SECONDS COMMAND...
#                      true as soon as COMMAND succeeds (tried every 0.1 s), false after
#                      SECONDS: every wait for a condition has a bound, and the caller fails
#                      with what it waited for
#   processEnded PID   the process is gone (for waitFor)
#   bounded SECONDS COMMAND...
#                      runs COMMAND in the foreground (with the caller's redirections) and
#                      returns its status; one still running after SECONDS is ended (TERM, then
#                      KILL) and the test fails with "still running after SECONDS s: COMMAND",
#                      so a hang fails at once instead of at the script's time limit. The
#                      limits are generous against the runs' measured times. (timeout stands
#                      between: a run that the script signals by its id goes in the
#                      background, with waitFor processEnded.)
# shellcheck shell=bash

testName=$(basename "$0" .sh)
testCase=""
festo=${1:?usage: $testName.sh FESTO_BINARY}
festo=$(cd "$(dirname "$festo")" && pwd)/$(basename "$festo")

say() { echo "[$testName${testCase:+ $testCase}] $*"; }

# Failures are reported on the script's own standard output as it began, whatever a caller
# redirected around the failing command (bounded ... >file, a pipeline). bounded closes this
# copy for the command it runs.
exec {libReport}>&1
fail() {
    echo "FAIL $testName${testCase:+ [$testCase]}: $*" >&"$libReport"
    exit 1
}

skip() {
    echo "$testName: skipped: $*"
    exit 77
}

rows=0
libSkippedRows=()

skipRow() {
    echo "$testName: $1 skipped: $2"
    libSkippedRows+=("$1 ($2)")
}

endRows() {
    local count=${#libSkippedRows[@]} list
    list=$(printf '%s; ' "${libSkippedRows[@]}")
    if [ "$rows" -eq 0 ] && [ "$count" -gt 0 ]; then skip "no row could run here: ${list%; }"; fi
    if [ "$count" -eq 0 ]; then
        echo "$testName: all $rows rows passed"
    else
        echo "$testName: all $rows rows that ran passed; $count skipped: ${list%; }"
    fi
}

waitFor() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -ge "$deadline" ] && return 1
        sleep 0.1
    done
}

# A child that has ended but is not waited for yet is a zombie, which kill -0 still finds.
processEnded() { ! kill -0 "$1" 2>/dev/null || [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" = Z ]; }

bounded() {
    local limit=$1 started=$SECONDS status
    shift
    timeout -k 5 "$limit" "$@" {libReport}>&-
    status=$?
    if { [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; } && [ $((SECONDS - started)) -ge "$limit" ]; then
        local command="${1##*/} ${*:2}"
        fail "still running after $limit s: ${command:0:200}"
    fi
    return "$status"
}

requireTools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/festo.sh test installs it)"
    done
}

# A process's start time (field 22 of /proc/PID/stat), which tells it from a later process that
# got the same id after it ended.
processStart() { awk '{ print $22 }' "/proc/$1/stat" 2>/dev/null; }

track() { echo "$1 $(processStart "$1")" >>"$work/.tracked"; }

libEndTracked() {
    [ -f "$work/.tracked" ] || return 0
    local pid start alive=()
    while read -r pid start; do
        [ -n "$start" ] && [ "$(processStart "$pid")" = "$start" ] && alive=("$pid" "${alive[@]}")
    done <"$work/.tracked"
    [ ${#alive[@]} -eq 0 ] && return 0
    for pid in "${alive[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    for _ in $(seq 20); do
        libAnyAlive "${alive[@]}" || return 0
        sleep 0.1
    done
    for pid in "${alive[@]}"; do kill -KILL "$pid" 2>/dev/null; done
}

libAnyAlive() {
    local pid
    for pid in "$@"; do kill -0 "$pid" 2>/dev/null && return 0; done
    return 1
}

libCleanUp() {
    local status=$?
    libEndTracked
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ] && [ "${FESTO_KEEP_WORK:-0}" = 1 ]; then
        echo "$testName: files kept in $work"
    else
        rm -rf "$work"
    fi
    exit "$status"
}

work=$(mktemp -d "${TMPDIR:-/tmp}/festo-$testName.XXXXXX")
trap libCleanUp EXIT
trap 'exit 1' INT TERM HUP
