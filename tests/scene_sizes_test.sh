#!/bin/bash
# Every scene runs to its end, headless, at the smallest and largest screens and at odd and
# lopsided sizes between them, from the default start, and at the smallest and largest from the
# top-left corner of the panels' inside: exit code 0 and nothing on stderr. The picture scene uses a picture made by a first run.
# Usage: scene_sizes_test.sh /path/to/festo
set -u

festo=${1:?usage: scene_sizes_test.sh /path/to/festo}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

timeout 120 "$festo" --headless --size 400x300 --scene maze:5 --screenshot "$work/picture.png" >/dev/null 2>&1 ||
    { echo "FAIL: the run that makes the picture"; exit 1; }

# run ARGS...: one headless run that must end with exit code 0 and say nothing.
run() {
    timeout 600 "$festo" --headless "$@" >/dev/null 2>"$work/err"
    local code=$?
    # A sanitizer build warns once about the recursive fills' stack switches; nothing else may appear.
    grep -v "ASan doesn't fully support makecontext/swapcontext" "$work/err" >"$work/said"
    if [ "$code" -ne 0 ] || [ -s "$work/said" ]; then
        echo "FAIL: festo --headless $*: exit code $code, stderr: $(head -c 300 "$work/said")"
        failures=$((failures + 1))
    fi
}

scenes=(figure square serpentine dots maze gaps "$work/picture.png")
for size in 320x200 333x211 7680x4320 320x4320 7680x200; do
    for scene in "${scenes[@]}"; do run --size "$size" --scene "$scene"; done
done
for size in 320x200 7680x4320; do
    for scene in "${scenes[@]}"; do run --size "$size" --scene "$scene" --start 3,2; done
done

if [ "$failures" -ne 0 ]; then
    echo "$failures run(s) failed"
    exit 1
fi
echo "all runs ended normally"
