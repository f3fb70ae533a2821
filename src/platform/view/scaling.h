// scaling.h - where the logical screen goes in a window, and which window pixels a box covers
// (internal to src/platform).
//
// Who calls it: the window back end, when its surface changes size and at every present. Kept
// apart from SDL so the arithmetic is tested on its own: a box that is off by one leaves stale
// pixels on the screen that only a person watching would notice.
#pragma once

#include <cstdint>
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
PixelRect scaledBox(const std::vector<int>& columnEdges, const std::vector<int>& rowEdges, int x1, int y1, int x2,
                    int y2);

// One axis of a picture: `count` canvas pixels shown on `span` output pixels from `first`.
// Scaling up, each canvas pixel covers one or more output pixels (edges); scaling down, several
// canvas pixels share one output pixel, which shows the most visible of their colours, so a
// line one pixel thick never drops out.
struct AxisScale {
    int count = 0, first = 0, span = 0;
    std::vector<int> edges;    // scaledEdges(count, first, span)
    std::vector<int> sources;  // span + 1 entries: the first canvas pixel shown at each output pixel
};
AxisScale axisScale(int count, int first, int span);

// The default palette's colours by brightness (299 R + 587 G + 114 B), which decides which of
// several canvas pixels a smaller window shows.
inline constexpr int paletteBrightness[16] = {0,     19380,  99790,  119170, 50830,  70210,  100725, 170000,
                                              85000, 104380, 184790, 204170, 135830, 155210, 235620, 255000};
// The more visible of two palette colours: the brighter one (black only against black).
inline std::uint8_t moreVisible(std::uint8_t a, std::uint8_t b) {
    return paletteBrightness[a & 15] >= paletteBrightness[b & 15] ? a : b;
}

// Scales the canvas pixels (x1, y1)-(x2, y2), inclusive, of a canvas whose rows lie `width`
// bytes apart (its pitch) into `out` (palette indices, row by row, rect.w a row) and returns
// the output rectangle they cover: each output pixel there shows the most visible colour of all
// the canvas pixels it shows, changed or not.
PixelRect scalePixels(const std::uint8_t* canvas, int width, const AxisScale& columns, const AxisScale& rows, int x1,
                      int y1, int x2, int y2, std::vector<std::uint8_t>& out);
