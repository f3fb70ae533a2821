// bench_screen.cpp - the headless screen, its snapshot, and one recorded run per panel.
#include "bench_screen.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "deep_stack.h"
#include "demo.h"
#include "fills.h"
#include "layout.h"
#include "node_memory.h"
#include "pixel_access.h"
#include "progress.h"
#include "scheduler.h"
#include "screen_config.h"

namespace {
// Prepares a panel for repeated fills by diffing the screen against a snapshot taken before any
// fill. preparePanel goes through useScreen, then recordRun, which runs the fill once, collects
// the changed pixels, puts them back and checks the outcome. Callers can then alternate
// runFillAsTheProgramDoes and restorePanel. The open size, the snapshot and the recorded regions
// describe the same screen, so useScreen replaces them together.
bool screenOpen = false;
ScreenSize openSize;
std::vector<std::uint8_t> snapshot;
// Indexed by the panel number itself, so at() throws for a number above 4.
std::array<std::optional<PanelRegion>, 5> regions;

// getpixel is relative to the viewport and unclipped, so this reads any screen pixel.
unsigned absolutePixel(const ViewPortType& view, int x, int y) { return getpixel(x - view.left, y - view.top); }

std::vector<std::uint8_t> readScreen(ScreenSize size) {
    ViewPortType view{};
    getviewsettings(view);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height));
    std::size_t i = 0;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) pixels[i++] = static_cast<std::uint8_t>(absolutePixel(view, x, y));
    return pixels;
}

// Adds the viewport's origin to reach the row-major snapshot: at width 640, with left 4 and top
// 12, pixel (0, 0) is at 12 * 640 + 4 = 7684.
std::uint8_t snapshotPixel(const ViewPortType& view, int x, int y) {
    return snapshot[static_cast<std::size_t>(view.top + y) * static_cast<std::size_t>(openSize.width) +
                    static_cast<std::size_t>(view.left + x)];
}

// The viewport's pixels that differ from the snapshot, row by row.
std::vector<PixelChange> changedPixels(const ViewPortType& view) {
    std::vector<PixelChange> changes;
    // Both bounds are inclusive: left 4 and right 315 give x from 0 to 311. getpixel uses the
    // active viewport, so `view` must be that one.
    for (int y = 0; y <= view.bottom - view.top; ++y)
        for (int x = 0; x <= view.right - view.left; ++x) {
            const std::uint8_t before = snapshotPixel(view, x, y);
            if (getpixel(x, y) != before)
                changes.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), before});
        }
    return changes;
}

// What makes the recorded run unfit to stand for the fill, or "".
std::string checkRun(const PanelRegion& r, const FillEntry& f, const ViewPortType& view) {
    // Ruling out an empty region here also keeps benchmarkFill from dividing by zero pixels.
    if (r.painted.empty()) return std::string(f.name) + " painted nothing";
    const auto painted = static_cast<long>(r.painted.size());
    // A pixel fill plots each pixel of the region once, and every plot changes a pixel.
    if (paintsPixelByPixel(f) && r.plots != painted)
        return std::string(f.name) + " plotted " + std::to_string(r.plots) + " pixels but changed " +
               std::to_string(painted);
    if (nodesInUse() != 0) return std::string(f.name) + " left " + std::to_string(nodesInUse()) + " nodes in use";
    // Needs the figure already restored, since any pixel still differing from the snapshot counts
    // as a failure.
    if (!changedPixels(view).empty()) return "restoring the figure after " + std::string(f.name) + " failed";
    return "";
}

// Carries the seed into the lane body, which receives only the Lane, and the stack figures back
// out.
struct LaneFill {
    Point seed;
    std::size_t levelBytes = 0, deepest = 0;
};
LaneFill laneFill;  // the one benchmark running

void fillInLane(Lane& lane) {
    progressBeginPanel(lane.panel);
    fillOfPanel(lane.panel).fill(laneFill.seed.x, laneFill.seed.y);
    laneFill.levelBytes = deepStackBytesPerLevel();
    laneFill.deepest = deepStackUsed();
    progressEndPanel();
}

PanelRegion recordRun(int panel) {
    const FillEntry& f = fillOfPanel(panel);
    PanelRegion r;
    r.panel = panel;
    // Must come first: getviewsettings below reports the viewport that is active.
    activatePanel(panels[panel]);
    computeSeed(panels[panel]);
    r.seed = Point{seedX, seedY};
    getviewsettings(r.view);
    // Counting covers just the run, scheduler included; the list built by changedPixels is
    // allocated after the stop and stays out of the peak.
    heapCountStart();
    std::size_t deepest = 0;
    r.levelBytes = runFillAsTheProgramDoes(panel, r.seed, &deepest);
    r.heap = heapCountStop();
    r.stackBytes = usesDeepStack(f) ? deepest : 0;
    const FillProgress& counted = progressOfPanel(panel);
    r.plots = counted.plots;
    r.reads = counted.status.reads;
    r.spans = counted.spans;
    r.steps = counted.status.steps;
    // Read before restorePanel, which needs this list and erases the evidence.
    r.painted = changedPixels(r.view);
    restorePanel(r);
    r.problem = checkRun(r, f, r.view);
    return r;
}
}  // namespace

std::size_t runFillAsTheProgramDoes(int panel, Point seed, std::size_t* deepest) {
    // Also zeroes both stack figures, so none carry over from an earlier run.
    laneFill = LaneFill{seed};
    std::array<Lane, 1> lanes{};
    lanes[0].body = fillInLane;
    lanes[0].panel = panel;
    schedulerRun(lanes, LaneStart::oneAfterAnother);
    if (deepest) *deepest = laneFill.deepest;
    return laneFill.levelBytes;
}

void useScreen(ScreenSize size) {
    if (screenOpen && openSize == size) return;
    ScreenOptions options;
    options.width = size.width;
    options.height = size.height;
    options.backend = Backend::headless;
    if (const std::string error = configureScreen(options).reason; !error.empty()) {
        std::fprintf(stderr, "festo_bench: %s\n", error.c_str());
        std::exit(2);
    }
    setupScreen();
    screenOpen = true;
    openSize = size;
    snapshot = readScreen(size);
    // Destroys the recorded regions, so references that preparePanel returned for the old size end
    // here.
    for (auto& r : regions) r.reset();
}

const std::vector<std::uint8_t>& screenSnapshot() { return snapshot; }

const PanelRegion& preparePanel(ScreenSize size, int panel) {
    useScreen(size);
    auto& slot = regions.at(static_cast<std::size_t>(panel));
    if (!slot) slot = recordRun(panel);
    // Repeated even for a recorded panel, because another panel may have been activated since.
    activatePanel(panels[panel]);
    return *slot;
}

void restorePanel(const PanelRegion& region) {
    // Each pixel is listed once, so the order of writing does not matter.
    for (const PixelChange& p : region.painted) putpixel(p.x, p.y, p.before);
}
