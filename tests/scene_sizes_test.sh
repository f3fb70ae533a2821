#!/usr/bin/env bash
# scene_sizes_test.sh FESTO: every scene runs to its end, headless, at the smallest and largest
# screens and at odd and lopsided sizes between them, from the default start, and at the
# smallest and largest from the top-left corner of the scene that every panel holds: exit code 0 and nothing
# on stderr. The picture scene uses a picture made by a first run.
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

bounded 60 "$festo" --headless --size 400x300 --scene maze:5 --screenshot "$work/picture.png" >/dev/null 2>&1 ||
    fail "the run that makes the picture"

failures=0
# run ARGS...: one headless run that must end with exit code 0 and say nothing.
run() {
    testCase="$*"
    bounded 60 "$festo" --headless "$@" >/dev/null 2>"$work/err"
    local code=$?
    # A sanitizer build warns once about the recursive fills' stack switches; nothing else may appear.
    grep -v "ASan doesn't fully support makecontext/swapcontext" "$work/err" >"$work/said"
    if [ "$code" -ne 0 ] || [ -s "$work/said" ]; then
        say "FAIL: exit code $code, stderr: $(head -c 300 "$work/said")"
        failures=$((failures + 1))
    fi
}

scenes=(figure square serpentine dots maze gaps "$work/picture.png")
for size in 320x200 333x211 7680x4320 320x4320 7680x200; do
    for scene in "${scenes[@]}"; do run --size "$size" --scene "$scene"; done
done
for size in 320x200 7680x4320; do
    for scene in "${scenes[@]}"; do run --size "$size" --scene "$scene" --start 2,2; done
done
testCase=""

[ "$failures" -eq 0 ] || fail "$failures run(s) failed"
say "all runs ended normally"
