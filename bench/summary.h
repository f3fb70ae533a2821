// summary.h - the benchmarks' names and registration, and the table printed after the run.
//
// Who calls it: the registration of the benchmarks, and main, which runs them through a
// SummaryReporter and prints its summary. The summary pairs each of our fills with its textbook
// fill and the peer's flood fill on the same panel at the same size (time ours / textbook
// against its target, ours / peer beside it), and shows how time and peak memory grow with
// the painted area.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bench_screen.h"

using PanelBenchmark = void (*)(benchmark::State&, int panel, ScreenSize size);

// Registers fn(state, panel, size) under `name`, timed by timeEachRun, in microseconds.
benchmark::internal::Benchmark* registerBench(const std::string& name, PanelBenchmark fn, int panel, ScreenSize size);

// Page faults served without reading from disk, since the program started.
long minorPageFaults();

// The time of one run() on the steady clock, in nanoseconds.
template <class Run>
double nanosecondsOf(Run run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(stop - start).count();
}

// Each iteration times run() alone on the steady clock (Google Benchmark's manual time), then
// calls reset() untimed. Stopping the library's own clock (PauseTiming) would add about a
// microsecond of its bookkeeping to every run, a tenth of the peer's run on the smallest screen.
// Also sets the counter "faults/kpx": the page faults that the runs took (the first touch
// of a page of a fresh deep stack, of new heap memory), per 1000 painted pixels.
template <class Run, class Reset>
void timeEachRun(benchmark::State& state, std::size_t paintedPixels, Run run, Reset reset) {
    const long faultsBefore = minorPageFaults();
    for (auto _ : state) {
        state.SetIterationTime(nanosecondsOf(run) / 1e9);
        reset();
    }
    const double pixels = static_cast<double>(state.iterations()) * static_cast<double>(paintedPixels);
    const auto faults = static_cast<double>(minorPageFaults() - faultsBefore);
    if (pixels > 0) state.counters["faults/kpx"] = 1000.0 * faults / pixels;
}

// The console output of Google Benchmark, plus a record of every result for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // Prints the table and the growth check. Returns false when a benchmark failed (e.g. the
    // peer's region differed from ours).
    bool printSummary(std::ostream& out, const std::vector<ScreenSize>& sizes, bool peerBuilt) const;

    struct Result {
        double nsPerRun = 0;
        std::map<std::string, double> counters;              // with repetitions, their medians
        std::map<std::string, std::vector<double>> samples;  // each repetition's value
        std::string error;                                   // non-empty: the benchmark was skipped with this message
    };

private:
    std::map<std::string, Result> results_;
};

// The benchmark names, shared by registration and summary.
std::string fillBenchName(int panel, ScreenSize size);
std::string peerBenchName(int panel, ScreenSize size);
std::string peerMaskBenchName(int panel, ScreenSize size);    // the peer handed a mask to reuse
std::string sideBySideBenchName(int panel, ScreenSize size);  // ours, the textbook and the peer in turn
std::string screenshotBenchName(ScreenSize size);
