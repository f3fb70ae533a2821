// fill_bench.cpp - our fills, unpaced, on the demonstration's figure; and the pixel operations.
#include "fill_bench.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

#include "deep_stack.h"
#include "pixel_access.h"
#include "summary.h"
#include "trace.h"

namespace {
// Every run starts from the unfilled figure: the pixels that the fill changed are put back
// between runs, untimed.
void benchmarkFill(benchmark::State& state, int panel, ScreenSize size) {
    const PanelRegion& region = preparePanel(size, panel);
    if (!region.problem.empty()) {
        state.SkipWithError(region.problem.c_str());
        return;
    }
    timeEachRun(
        state, region.painted.size(), [&] { runFillAsTheProgramDoes(panel, region.seed); },
        [&] { restorePanel(region); });
    const auto painted = static_cast<double>(region.painted.size());
    const auto peak = static_cast<double>(region.peakBytes());
    state.counters["painted"] = painted;
    state.counters["pixels/s"] = benchmark::Counter(painted, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["reads/px"] = static_cast<double>(region.reads) / painted;
    state.counters["stack/level"] = static_cast<double>(region.levelBytes);
    state.counters["peak_bytes"] = peak;
    state.counters["bytes/px"] = peak / painted;
}

// The seed pixel of panel 1, which is background before any fill.
Point quietPixel(ScreenSize size) { return preparePanel(size, 1).seed; }

void benchmarkIsFillable(benchmark::State& state, int, ScreenSize size) {
    const Point p = quietPixel(size);
    for (auto _ : state) benchmark::DoNotOptimize(isFillable(p.x, p.y));
}

// The pixel is reset first, so that every plot changes the screen as a fill's plot does.
void benchmarkPlot(benchmark::State& state, int, ScreenSize size) {
    const Point p = quietPixel(size);
    for (auto _ : state) {
        putpixel(p.x, p.y, 0);
        plot(p.x, p.y);
    }
    putpixel(p.x, p.y, 0);
}

// A wait of the virtual clock and a look for keys. In a fill each pace follows a plot, so it
// also presents the changed screen: one more virtual call, which the headless back end
// answers by marking the screen clean.
void benchmarkPace(benchmark::State& state, int, ScreenSize size) {
    quietPixel(size);
    for (auto _ : state) pace(15);
}

// One pixel row of the trace into a file on /dev/shm (in memory, so no disk is timed): the row's
// formatting and its copy into the output's buffer, with the buffer's writes when it is full.
// As many rows as a traced run at 7680x4320 writes.
void benchmarkTraceRow(benchmark::State& state, int, ScreenSize size) {
    const Point p = quietPixel(size);
    const std::string path = "/dev/shm/festo_bench_trace_" + std::to_string(::getpid()) + ".csv";
    if (const std::string reason = traceOpen(path); !reason.empty()) return state.SkipWithError(reason.c_str());
    int x = p.x;
    for (auto _ : state) writePixelRow(x++ & 4095, p.y);
    traceClose();
    ::unlink(path.c_str());
}

void doNothing(void*) {}

// What the recursive fills pay per call besides their pixels: finding a kept stack sized for
// the panel's nesting (mapped on the first call only), entering it and leaving it.
void benchmarkDeepStack(benchmark::State& state, int, ScreenSize size) {
    quietPixel(size);
    constexpr std::size_t bytesPerLevel = 256;
    const auto bytes = static_cast<std::size_t>(enclosedRegionBound() + 1) * bytesPerLevel;
    for (auto _ : state) runOnStack(bytes, doNothing, nullptr);
}

// What timeEachRun counts besides the run itself: two readings of the steady clock.
void benchmarkClock(benchmark::State& state, int, ScreenSize) {
    timeEachRun(
        state, 0, [] {}, [] {});
}

benchmark::internal::Benchmark* registerOperation(const char* name, PanelBenchmark fn, ScreenSize size) {
    return benchmark::RegisterBenchmark(name, fn, 1, size)->UseRealTime()->Unit(benchmark::kNanosecond);
}
}  // namespace

void registerFillBenchmarks(ScreenSize size) {
    for (const FillEntry& f : fillTable) registerBench(fillBenchName(f.panel, size), benchmarkFill, f.panel, size);
}

void registerOperationBenchmarks(ScreenSize size) {
    registerOperation("op/isFillable", benchmarkIsFillable, size);
    registerOperation("op/plot", benchmarkPlot, size);
    registerOperation("op/pace", benchmarkPace, size);
    registerOperation("op/deepStack", benchmarkDeepStack, size);
    registerOperation("op/traceRow", benchmarkTraceRow, size)->Iterations(1'000'000);
    registerBench("op/clock", benchmarkClock, 1, size)->Unit(benchmark::kNanosecond);
}
