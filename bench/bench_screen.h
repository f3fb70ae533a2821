// bench_screen.h - the demonstration's figure of one panel at one screen size, ready to be
// filled again and again.
//
// Who calls it: the benchmarks of our fills and of the peer's flood fill. The screen is a
// headless one (virtual clock, no key script), so every pace() of a fill returns at once and
// a fill runs unpaced. The screen is laid out exactly as the demonstration lays it out
// (setupScreen), each fill runs in its own panel from the demonstration's seed (computeSeed).
//
// One screen size is open at a time; asking for another size lays out a new screen and drops
// what was recorded for the old one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fills.h"
#include "graph.h"
#include "heap_count.h"
#include "point.h"

struct ScreenSize {
    int width = 0, height = 0;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
    bool operator==(const ScreenSize&) const = default;
};

// A pixel that the panel's fill changes: viewport coordinates and its colour before the fill.
struct PixelChange {
    std::int16_t x, y;
    std::uint8_t before;
    bool operator==(const PixelChange&) const = default;
};

// What the benchmarks need to know of a fill of fillTable beyond its entry.
// Runs on a deep stack of its own (runOnDeepStack), whose use counts towards its peak.
inline bool usesDeepStack(const FillEntry& f) { return f.fill == fillRecursive || f.fill == fillSpans; }
// Plots each pixel of its region once, and nothing else (all but the span fill).
inline bool paintsPixelByPixel(const FillEntry& f) { return f.fill != fillSpans; }

// What one untimed run of the panel's fill on the pristine figure did.
struct PanelRegion {
    int panel = 0;
    Point seed{};
    ViewPortType view{};               // the panel's viewport, absolute and inclusive
    std::vector<PixelChange> painted;  // the pixels it changed, row by row
    long plots = 0, reads = 0, spans = 0, steps = 0;
    HeapPeak heap;               // heap above the level before the fill
    std::size_t stackBytes = 0;  // deep stack used at the deepest level (deepStackUsed)
    std::size_t levelBytes = 0;  // stack one recursive level takes (deepStackBytesPerLevel)
    std::string problem;         // why the run cannot be benchmarked; empty when it can
    std::size_t peakBytes() const { return heap.bytes + stackBytes; }
};

// The panel's fill from `seed` as the program runs it: a lane of the scheduler (scheduler.h), in
// a fiber with a run record of its own, begun and ended as a panel of the progress records, with
// the trace, the stats and the viewer off. The panel must be active. Returns the stack one level
// took (the recursive fills; 0 for the others) and sets `deepest` to their stack in use at its
// deepest.
std::size_t runFillAsTheProgramDoes(int panel, Point seed, std::size_t* deepest = nullptr);

// Lays out a headless screen of that size, unless it is the one open now.
void useScreen(ScreenSize size);
// The laid-out screen before any fill, row by row, one palette index per pixel.
const std::vector<std::uint8_t>& screenSnapshot();

// Runs the panel's fill once (heap counted, deep stack measured), records what it changed and
// restores the figure. Recorded once per panel and size. Leaves the panel active.
const PanelRegion& preparePanel(ScreenSize size, int panel);

// Puts back every pixel that the fill changed. The panel must be active.
void restorePanel(const PanelRegion& region);
