#!/usr/bin/env bash
# bench.sh - the four fills, unpaced, beside their textbook fills and OpenCV's flood fill on the
# same regions, in one run.
#
#   scripts/bench.sh [festo_bench_peer OPTIONS...]
#
# Installs what is missing (the build packages of scripts/festo.sh, Google Benchmark, OpenCV's
# core and imgproc), builds build-bench/ (CMakePresets.json's bench preset: Release,
# -DFESTO_BENCH=ON), and runs festo_bench_peer at 640x480, 1920x1080, 3840x2160 and 7680x4320.
# It prints Google Benchmark's table, then the summary: per fill and size the painted pixels,
# ns per pixel, pixel reads per pixel, peak bytes, bytes per pixel and the ratios; then each
# fill, its textbook fill (the same pixels in the same order, no hooks) and the peer side by
# side (run in turn, medians of single runs, per painted pixel: ours/textbook against its
# target, ours/peer beside it); then the growth check from the smallest to the largest size and
# the pixel operations (a trace row among them). Results go to build-bench/bench.json
# (--benchmark_out) and the console text to build-bench/bench.txt. Options are passed on, e.g.
# --sizes 640x480,1920x1080 or --benchmark_filter=fillSpans or --benchmark_repetitions=3 (the
# summary then shows the median of the repetitions' medians, and their smallest and largest).
# The exit code is festo_bench_peer's: 1 when a benchmark failed, e.g. regions that differ.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Its package and build helpers; sourcing sets $root and runs nothing.
source "$here/festo.sh"

installPackages "${buildPackages[@]}" libbenchmark-dev libopencv-core-dev libopencv-imgproc-dev
tree="$root/build-bench"
configureAndBuild bench || exit 1  # the bench preset: Release, -DFESTO_BENCH=ON, no tests

# Shorter than Google Benchmark's default of 0.5 s per benchmark: the whole run stays near a
# minute, and the runs of one benchmark agree within a few per cent.
set +e
"$tree/bench/festo_bench_peer" --benchmark_min_time=0.2 --benchmark_out="$tree/bench.json" \
    --benchmark_out_format=json "$@" 2>&1 | tee "$tree/bench.txt"
status=${PIPESTATUS[0]}
echo "bench.sh: JSON in $tree/bench.json, console text in $tree/bench.txt"
exit "$status"
