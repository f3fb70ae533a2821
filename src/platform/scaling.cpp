// scaling.cpp - the window's picture rectangle, scaled edges and windowed size.
#include "scaling.h"

#include <algorithm>
#include <cstdint>

PixelSize windowedSize(int width, int height, PixelSize room) {
    // Integer division makes the scale 0 as soon as either side exceeds the room; 640x480 in
    // 1920x1000 gives min(3, 2) = 2, so 1280x960.
    const int scale = std::min(room.w / width, room.h / height);
    if (scale >= 1) return {width * scale, height * scale};
    const double fit = std::min(double(room.w) / width, double(room.h) / height);
    return {std::max(1, int(width * fit)), std::max(1, int(height * fit))};
}

PixelRect pictureRect(int width, int height, int outW, int outH) {
    const std::int64_t w = width, h = height;
    std::int64_t pw = outW, ph = outH;
    // Cross-multiplied in 64 bits to compare outW/w with outH/h exactly; 640x350 in 1000x800 is
    // width-bound, and 546.875 rounds to 547.
    if (outW * h <= outH * w) ph = (2 * h * outW + w) / (2 * w);  // width-bound: round h*outW/w
    else pw = (2 * w * outH + h) / (2 * h);
    pw = std::max<std::int64_t>(1, pw);
    ph = std::max<std::int64_t>(1, ph);
    return {int((outW - pw) / 2), int((outH - ph) / 2), int(pw), int(ph)};
}

std::vector<int> scaledEdges(int count, int first, int span) {
    std::vector<int> edges(static_cast<std::size_t>(count) + 1);
    // Multiplying before dividing spreads the remainder and lands the last edge exactly on first +
    // span: 3 columns over 10 pixels start at 0, 3, 6 and end at 10.
    for (int i = 0; i <= count; ++i) edges[i] = first + int(std::int64_t(i) * span / count);
    return edges;
}

PixelRect scaledBox(const std::vector<int>& columnEdges, const std::vector<int>& rowEdges, int x1, int y1,
                    int x2, int y2) {
    // The extra last edge keeps x2 + 1 valid for the final column; when the picture is shrunk, a
    // box can come out zero pixels wide.
    return {columnEdges[x1], rowEdges[y1], columnEdges[x2 + 1] - columnEdges[x1],
            rowEdges[y2 + 1] - rowEdges[y1]};
}
