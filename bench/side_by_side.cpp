// side_by_side.cpp - each of our fills, its textbook fill and the peer in alternation on the
// same panel, each run timed alone: the ratios ours/textbook (the fills' target) and ours/peer.
//
// Whatever slows the machine for a while slows all of them alike, so the ratios of their
// medians hold where the times of separate benchmarks, taken seconds apart, drift apart.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "fill_bench.h"
#include "summary.h"
#include "textbook.h"

namespace {
double median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Each iteration is a batch of runs of each contender in turn, the first of the turn moving on
// by one every iteration; each run is timed alone.
void benchmarkSideBySide(benchmark::State& state, int panel, ScreenSize size) {
    const PanelRegion& region = preparePanel(size, panel);
    if (!region.problem.empty()) return state.SkipWithError(region.problem.c_str());
    TextbookPanel& textbook = prepareTextbook(size, region);
    if (!textbook.problem.empty()) return state.SkipWithError(textbook.problem.c_str());
    Contender peer;
    if (const std::string problem = peerContender(size, region, peer); !problem.empty())
        return state.SkipWithError(problem.c_str());
    const auto painted = static_cast<double>(region.painted.size());
    std::vector<Contender> contenders{
        {[&] { runFillAsTheProgramDoes(panel, region.seed); }, [&] { restorePanel(region); }, painted},
        {[&] { runTextbook(textbook); }, [&] { restoreTextbook(textbook, region); }, painted},
    };
    if (peer.run) contenders.push_back(peer);
    // About 0.2 ms of the peer a batch, so that they stay close in time and keep their caches.
    const std::size_t batch = std::clamp<std::size_t>(50000 / region.painted.size(), 1, 100);
    std::vector<std::vector<double>> times(contenders.size());
    std::size_t first = 0;
    for (auto _ : state) {
        double total = 0;
        for (std::size_t k = 0; k < contenders.size(); ++k) {
            const std::size_t c = (first + k) % contenders.size();
            for (std::size_t i = 0; i < batch; ++i) {
                times[c].push_back(nanosecondsOf(contenders[c].run));
                contenders[c].reset();
                total += times[c].back();
            }
        }
        first = (first + 1) % contenders.size();
        state.SetIterationTime(total / 1e9);
    }
    if (times[0].empty()) return;
    const double oursNs = median(times[0]) / painted;
    const double textbookNs = median(times[1]) / painted;
    state.counters["ours_ns/px"] = oursNs;
    state.counters["textbook_ns/px"] = textbookNs;
    state.counters["ours/textbook"] = oursNs / textbookNs;
    if (peer.run) {
        const double peerNs = median(times[2]) / peer.painted;
        state.counters["peer_ns/px"] = peerNs;
        state.counters["ours/peer"] = oursNs / peerNs;
    }
    state.counters["runs"] = static_cast<double>(times[0].size());
}
}  // namespace

void registerSideBySideBenchmarks(ScreenSize size) {
    for (const FillEntry& f : fillTable)
        registerBench(sideBySideBenchName(f.panel, size), benchmarkSideBySide, f.panel, size);
}
