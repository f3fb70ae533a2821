// fill_bench.h - the benchmarks of our four fills, of the pixel operations under them, and of
// the peer's flood fill (peer_opencv.cpp when OpenCV is found, else peer_none.cpp).
//
// Who calls it: main, which registers per screen size first our fills, then the side-by-side
// runs, then the peer, so that each size is laid out once.
#pragma once

#include <functional>
#include <string>

#include "bench_screen.h"

// Each fill in its own panel's figure at that size.
void registerFillBenchmarks(ScreenSize size);
// isFillable, plot and pace on the first panel at that size.
void registerOperationBenchmarks(ScreenSize size);
// Encoding the screenshot of the finished demonstration at that size (screenshot_bench.cpp).
void registerScreenshotBenchmarks(ScreenSize size);
// The peer's flood fill of each panel's figure at that size; nothing when it is not built.
void registerPeerBenchmarks(ScreenSize size);
// Whether this binary has the peer compiled in.
bool peerBuilt();

// One of the fills that the side-by-side benchmark runs in turn: a run from the unfilled
// figure, the reset after it (untimed), and the pixels it paints.
struct Contender {
    std::function<void()> run, reset;
    double painted = 0;
};
// The peer on that panel: "" and `peer` set, or why it cannot stand beside ours. In a binary
// without the peer: "" and `peer` left without a run.
std::string peerContender(ScreenSize size, const PanelRegion& region, Contender& peer);
// Each fill, its textbook fill (textbook.h) and the peer in alternation on the fill's panel
// (side_by_side.cpp).
void registerSideBySideBenchmarks(ScreenSize size);
