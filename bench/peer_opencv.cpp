// peer_opencv.cpp - the peer: OpenCV's cv::floodFill, 4-connected, on the same figure.
//
// The peer works on a copy of the laid-out screen with the screen's own row length, and fills
// the panel's viewport (a view into that copy) from the demonstration's seed with the panel's
// colour. The inside of the figure is all background, so the peer's flood of the seed's colour
// is the region that our boundary fills paint; before timing, its filled pixels are compared
// with those of our fill of the same panel, and the benchmark stops with a message if they
// differ (for the span fill: if ours painted a pixel outside the peer's region).
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cstdio>
#include <optional>

#include "fill_bench.h"
#include "layout.h"
#include "summary.h"

namespace {
struct PeerRun {
    std::vector<PixelChange> painted;  // viewport coordinates, row by row
    HeapPeak heap;
    std::string problem;
    // A mask of the view's size plus a border, kept zero inside between runs, for the variant
    // that is handed one: it spares the peer allocating and clearing a mask on every call.
    cv::Mat mask;
};

ScreenSize copiedSize;
cv::Mat screenCopy;
std::array<std::optional<PeerRun>, 5> peerRuns;

cv::Mat panelView(const PanelRegion& region) {
    const ViewPortType& v = region.view;
    return screenCopy(cv::Rect(v.left, v.top, v.right - v.left + 1, v.bottom - v.top + 1));
}

// Without a mask of its own, cv::floodFill (OpenCV 4.6) allocates and clears one of the
// view's size plus a border on every call.
int peerFill(cv::Mat& view, const PanelRegion& region) {
    return cv::floodFill(view, cv::Point(region.seed.x, region.seed.y), cv::Scalar(panels[region.panel].colour),
                         nullptr, cv::Scalar(), cv::Scalar(), 4);
}

// The mask marks the filled pixels (at +1, +1) and gets a border of ones; inside it must be
// zero at the start of a call.
int peerFillWithMask(cv::Mat& view, cv::Mat& mask, const PanelRegion& region) {
    return cv::floodFill(view, mask, cv::Point(region.seed.x, region.seed.y), cv::Scalar(panels[region.panel].colour),
                         nullptr, cv::Scalar(), cv::Scalar(), 4);
}

std::vector<PixelChange> changedPixels(const cv::Mat& view, const cv::Mat& before) {
    std::vector<PixelChange> changes;
    for (int y = 0; y < view.rows; ++y)
        for (int x = 0; x < view.cols; ++x)
            if (view.at<std::uint8_t>(y, x) != before.at<std::uint8_t>(y, x))
                changes.push_back(
                    {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), before.at<std::uint8_t>(y, x)});
    return changes;
}

void restore(cv::Mat& view, const std::vector<PixelChange>& painted) {
    for (const PixelChange& p : painted) view.at<std::uint8_t>(p.y, p.x) = p.before;
}

void clearMask(cv::Mat& mask, const std::vector<PixelChange>& painted) {
    for (const PixelChange& p : painted) mask.at<std::uint8_t>(p.y + 1, p.x + 1) = 0;
}

std::string where(const PixelChange& p) {
    char text[32];
    std::snprintf(text, sizeof text, "(%d, %d)", p.x, p.y);
    return text;
}

// Why the peer's region and ours disagree, or "".
std::string compareRegions(const PanelRegion& ours, const std::vector<PixelChange>& peer) {
    const FillEntry& f = fillOfPanel(ours.panel);
    const std::string counts = std::string(f.name) + " painted " + std::to_string(ours.painted.size()) +
                               " pixels, cv::floodFill " + std::to_string(peer.size());
    if (paintsPixelByPixel(f)) {
        if (ours.painted == peer) return "";
        std::size_t i = 0;
        while (i < ours.painted.size() && i < peer.size() && ours.painted[i] == peer[i]) ++i;
        const std::string at = i < ours.painted.size() ? where(ours.painted[i]) : where(peer[i]);
        return counts + "; the sets differ first at " + at + " (viewport) on panel " + std::to_string(ours.panel);
    }
    // The span fill may leave strips along the boundary, but never paints outside the region.
    std::size_t j = 0;
    for (const PixelChange& p : ours.painted) {
        while (j < peer.size() && (peer[j].y < p.y || (peer[j].y == p.y && peer[j].x < p.x))) ++j;
        if (j == peer.size() || !(peer[j] == p))
            return counts + "; " + f.name + " painted " + where(p) + ", outside the region";
    }
    return "";
}

PeerRun recordPeerRun(const PanelRegion& region) {
    cv::Mat view = panelView(region);
    const cv::Mat before = view.clone();
    PeerRun run;
    heapCountStart();
    const int area = peerFill(view, region);
    run.heap = heapCountStop();
    run.painted = changedPixels(view, before);
    restore(view, run.painted);
    if (static_cast<std::size_t>(area) != run.painted.size()) {
        run.problem = "cv::floodFill reported " + std::to_string(area) + " pixels but changed " +
                      std::to_string(run.painted.size());
        return run;
    }
    run.problem = compareRegions(region, run.painted);
    if (!run.problem.empty()) return run;
    run.mask = cv::Mat::zeros(view.rows + 2, view.cols + 2, CV_8UC1);
    peerFillWithMask(view, run.mask, region);
    if (changedPixels(view, before) != run.painted)
        run.problem = "cv::floodFill with a mask painted other pixels than without one";
    restore(view, run.painted);
    clearMask(run.mask, run.painted);
    return run;
}

PeerRun& preparePeer(ScreenSize size, const PanelRegion& region) {
    if (screenCopy.empty() || !(copiedSize == size)) {
        const std::vector<std::uint8_t>& pixels = screenSnapshot();
        screenCopy = cv::Mat(size.height, size.width, CV_8UC1, const_cast<std::uint8_t*>(pixels.data())).clone();
        copiedSize = size;
        for (auto& r : peerRuns) r.reset();
    }
    auto& slot = peerRuns.at(static_cast<std::size_t>(region.panel));
    if (!slot) slot = recordPeerRun(region);
    return *slot;
}

void setCounters(benchmark::State& state, std::size_t paintedPixels, std::size_t peakBytes) {
    const auto painted = static_cast<double>(paintedPixels);
    const auto peak = static_cast<double>(peakBytes);
    state.counters["painted"] = painted;
    state.counters["pixels/s"] = benchmark::Counter(painted, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_bytes"] = peak;
    state.counters["bytes/px"] = peak / painted;
}

void benchmarkPeer(benchmark::State& state, int panel, ScreenSize size) {
    const PanelRegion& region = preparePanel(size, panel);
    const PeerRun& run = preparePeer(size, region);
    if (!run.problem.empty()) {
        state.SkipWithError(run.problem.c_str());
        return;
    }
    cv::Mat view = panelView(region);
    timeEachRun(
        state, run.painted.size(), [&] { benchmark::DoNotOptimize(peerFill(view, region)); },
        [&] { restore(view, run.painted); });
    setCounters(state, run.painted.size(), run.heap.bytes);
}

// The heap peak of this variant is the segment buffer alone; the mask is counted beside it.
void benchmarkPeerWithMask(benchmark::State& state, int panel, ScreenSize size) {
    const PanelRegion& region = preparePanel(size, panel);
    PeerRun& run = preparePeer(size, region);
    if (!run.problem.empty()) {
        state.SkipWithError(run.problem.c_str());
        return;
    }
    cv::Mat view = panelView(region);
    heapCountStart();
    peerFillWithMask(view, run.mask, region);
    const HeapPeak heap = heapCountStop();
    restore(view, run.painted);
    clearMask(run.mask, run.painted);
    timeEachRun(
        state, run.painted.size(), [&] { benchmark::DoNotOptimize(peerFillWithMask(view, run.mask, region)); },
        [&] {
            restore(view, run.painted);
            clearMask(run.mask, run.painted);
        });
    setCounters(state, run.painted.size(), heap.bytes + run.mask.total());
}
}  // namespace

std::string peerContender(ScreenSize size, const PanelRegion& region, Contender& peer) {
    PeerRun& run = preparePeer(size, region);
    if (!run.problem.empty()) return run.problem;
    cv::Mat view = panelView(region);
    peer.painted = static_cast<double>(run.painted.size());
    peer.run = [view, &region]() mutable { benchmark::DoNotOptimize(peerFill(view, region)); };
    peer.reset = [view, &run]() mutable { restore(view, run.painted); };
    return "";
}

void registerPeerBenchmarks(ScreenSize size) {
    for (const FillEntry& f : fillTable) registerBench(peerBenchName(f.panel, size), benchmarkPeer, f.panel, size);
    for (const FillEntry& f : fillTable)
        registerBench(peerMaskBenchName(f.panel, size), benchmarkPeerWithMask, f.panel, size);
}

bool peerBuilt() { return true; }
