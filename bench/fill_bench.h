// fill_bench.h - the benchmarks of our four fills, of the pixel operations under them, and of
// the peer's flood fill (peer_opencv.cpp when OpenCV is found, else peer_none.cpp).
//
// Who calls it: main, which registers per screen size first our fills, then the peer, so that
// each size is laid out once.
#pragma once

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
