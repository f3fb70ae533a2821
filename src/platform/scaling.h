// scaling.h - where the logical screen goes in a window, and which window pixels a box covers
// (internal to src/platform).
//
// Who calls it: the window back end, when its surface changes size and at every present. Kept
// apart from SDL so the arithmetic is tested on its own: a box that is off by one leaves stale
// pixels on the screen that only a person watching would notice.
#pragma once

#include <vector>

struct PixelSize {
    int w = 0, h = 0;
    bool operator==(const PixelSize&) const = default;
};

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
};

// The window size for windowed mode: the largest integer multiple of the screen that fits
// `room`; a screen larger than `room` shrinks to fit, keeping its aspect ratio.
PixelSize windowedSize(int width, int height, PixelSize room);

// Where the picture goes in a surface of outW x outH: as large as fits with square pixels,
// centred. Integer arithmetic, so an exact integer scale gives exactly that size.
PixelRect pictureRect(int width, int height, int outW, int outH);

// edges[i] = first + floor(i * span / count) for i = 0..count: where logical column (or row) i
// starts in the surface; i ends where i + 1 starts, so the edges tile [first, first + span).
std::vector<int> scaledEdges(int count, int first, int span);

// The surface rectangle that the logical box (x1, y1)-(x2, y2), inclusive, covers.
PixelRect scaledBox(const std::vector<int>& columnEdges, const std::vector<int>& rowEdges, int x1, int y1,
                    int x2, int y2);
