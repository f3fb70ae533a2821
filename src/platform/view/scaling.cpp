// scaling.cpp - the window's picture rectangle, scaled edges and windowed size.
#include "scaling.h"

#include "framebuffer.h"

#include <algorithm>
#include <array>
#include <cstdint>

// Turns the sizes of a canvas and a surface into integer rectangles and, for each axis, into
// tables used to scale palette pixels. axisScale builds both directions of an axis: edges lead
// from canvas to output, sources from output back to canvas. scalePixels takes one such axis for
// columns and one for rows, finds the output box through edges, then fills each pixel of it
// through sources. Nothing is kept between calls, so a new size needs new tables.
PixelSize windowedSize(int width, int height, PixelSize room) {
    // Division rounds down: 640x480 in a room of 1920x1080 gives min(3, 2) = 2, and 0 means the
    // screen is larger than the room.
    const int scale = std::min(room.w / width, room.h / height);
    if (scale >= 1) return {width * scale, height * scale};
    const double fit = std::min(double(room.w) / width, double(room.h) / height);
    return {std::max(1, int(width * fit)), std::max(1, int(height * fit))};
}

PixelRect pictureRect(int width, int height, int outW, int outH) {
    const std::int64_t w = width, h = height;
    std::int64_t pw = outW, ph = outH;
    // Cross-multiplying in 64 bits compares the shapes without division. 640x350 in 1000x1000 is
    // width-bound: 700640 / 1280 gives 547 for 546.875.
    if (outW * h <= outH * w) ph = (2 * h * outW + w) / (2 * w);  // width-bound: round h*outW/w
    else pw = (2 * w * outH + h) / (2 * h);
    pw = std::max<std::int64_t>(1, pw);
    ph = std::max<std::int64_t>(1, ph);
    return {int((outW - pw) / 2), int((outH - ph) / 2), int(pw), int(ph)};
}

std::vector<int> scaledEdges(int count, int first, int span) {
    std::vector<int> edges(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i <= count; ++i) edges[i] = first + int(std::int64_t(i) * span / count);
    return edges;
}

PixelRect scaledBox(const std::vector<int>& columnEdges, const std::vector<int>& rowEdges, int x1, int y1, int x2,
                    int y2) {
    // The edges hold count + 1 entries, so x2 + 1 and y2 + 1 are valid even for the last column
    // and row.
    return {columnEdges[x1], rowEdges[y1], columnEdges[x2 + 1] - columnEdges[x1], rowEdges[y2 + 1] - rowEdges[y1]};
}

AxisScale axisScale(int count, int first, int span) {
    AxisScale axis{count, first, span, scaledEdges(count, first, span), {}};
    axis.sources.resize(static_cast<std::size_t>(span) + 1);
    // Canvas pixel i is shown up to output end(i); one that covers none is shown where it starts.
    const auto end = [&](int i) { return std::max(axis.edges[i + 1], axis.edges[i] + 1) - first; };
    // The ends never decrease, so i only moves forward. Three canvas pixels on two output pixels
    // have edges 0, 0, 1, 2 and get sources 0, 2, 3: output 0 shows pixels 0 and 1, output 1 shows
    // pixel 2.
    int i = 0;
    for (int o = 0; o < span; ++o) {
        while (i < count - 1 && end(i) <= o) ++i;
        axis.sources[o] = i;
    }
    axis.sources[span] = count;
    return axis;
}

namespace {
// Output pixels [o1, o2] (from first) that show canvas pixels i1..i2.
void outputRange(const AxisScale& axis, int i1, int i2, int& o1, int& o2) {
    o1 = std::min(axis.edges[i1] - axis.first, axis.span - 1);
    // A canvas pixel that covers no output has equal edges; the outer max still gives it the one
    // pixel at o1.
    o2 = std::max(o1, std::min(axis.edges[i2 + 1] - axis.first, axis.span) - 1);
}
// Canvas pixels [from, to) shown at output pixel o.
void sourceRange(const AxisScale& axis, int o, int& from, int& to) {
    from = axis.sources[o];
    // Scaling up, neighbouring outputs share a source and the difference is 0, so at least one
    // canvas pixel is taken.
    to = std::max(from + 1, axis.sources[o + 1]);
}
}  // namespace

PixelRect scalePixels(const std::uint8_t* canvas, int width, const AxisScale& columns, const AxisScale& rows, int x1,
                      int y1, int x2, int y2, std::vector<std::uint8_t>& out) {
    int ox1, ox2, oy1, oy2;
    outputRange(columns, x1, x2, ox1, ox2);
    outputRange(rows, y1, y2, oy1, oy2);
    const int w = ox2 - ox1 + 1, h = oy2 - oy1 + 1;
    out.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // No row range starts at -1, so the first line is computed and the copy below has a line above
    // it to read.
    int lastFrom = -1, lastTo = -1;
    for (int oy = oy1; oy <= oy2; ++oy) {
        std::uint8_t* line = &out[static_cast<std::size_t>(oy - oy1) * w];
        int rowFrom, rowTo;
        sourceRange(rows, oy, rowFrom, rowTo);
        if (rowFrom == lastFrom && rowTo == lastTo) {  // the same canvas rows as the line above
            std::copy_n(line - w, w, line);
            continue;
        }
        lastFrom = rowFrom, lastTo = rowTo;
        for (int ox = ox1; ox <= ox2; ++ox) {
            int colFrom, colTo;
            sourceRange(columns, ox, colFrom, colTo);
            // The ranges come from sources, not from x1..x2, so canvas pixels just outside the box
            // are read too.
            std::uint8_t shown = canvas[static_cast<std::size_t>(rowFrom) * width + colFrom];
            for (int y = rowFrom; y < rowTo; ++y)
                for (int x = colFrom; x < colTo; ++x)
                    shown = moreVisible(shown, canvas[static_cast<std::size_t>(y) * width + x]);
            line[ox - ox1] = shown;
        }
    }
    return {columns.first + ox1, rows.first + oy1, w, h};
}
