// raster.cpp - lines, rectangles and elliptic arcs, 1 or 3 pixels thick.
//
// A thick line is the 1-pixel line plus two copies shifted one pixel across it: up and down
// where it runs more horizontally than vertically, left and right otherwise. A thick arc
// takes both pairs of copies at every pixel: where an arc turns from flat to steep, copies
// across its local direction alone leave rows only 2 pixels wide, and a fill that looks 3
// columns sideways (the span fill) would step over the wall there. Every 1-pixel stroke here
// is 8-connected, so a 4-connected fill cannot slip through it either.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "graphics_state.h"

namespace {

unsigned patternOf(const LineSettingsType& settings) {
    switch (settings.linestyle) {
        case 1: return 0xCCCC;  // dotted
        case 2: return 0xFC78;  // centre line
        case 3: return 0xF8F8;  // dashed
        case 4: return settings.upattern & 0xFFFF;
        default: return 0xFFFF;
    }
}

// One stroke pixel with its thickness copies.
void plotStroke(GraphicsState& s, int x, int y, bool acrossIsVertical) {
    plotClipped(s, x, y, s.colour);
    if (s.lineSettings.thickness != 3) return;
    if (acrossIsVertical) {
        plotClipped(s, x, y - 1, s.colour);
        plotClipped(s, x, y + 1, s.colour);
    } else {
        plotClipped(s, x - 1, y, s.colour);
        plotClipped(s, x + 1, y, s.colour);
    }
}

// A solid line along a row or a column, with its thickness copies, covers a box: drawn in one
// pass it gives exactly the pixels of the stroke loop below. False for any other line.
bool drawStraightLine(GraphicsState& s, int x1, int y1, int x2, int y2) {
    if (patternOf(s.lineSettings) != 0xFFFF || (x1 != x2 && y1 != y2)) return false;
    const int across = s.lineSettings.thickness == 3 ? 1 : 0;
    int left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
    // As in drawLine: copies up and down where |dx| >= |dy| (a single point too), else sideways.
    if (y1 == y2) top -= across, bottom += across;
    else left -= across, right += across;
    fillClipped(s, left, top, right, bottom, s.colour);
    return true;
}

void drawLine(GraphicsState& s, int x1, int y1, int x2, int y2) {
    if (drawStraightLine(s, x1, y1, x2, y2)) return;
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    const bool acrossIsVertical = dx >= dy;
    const unsigned pattern = patternOf(s.lineSettings);
    int err = dx - dy, x = x1, y = y1;
    for (int i = 0;; ++i) {
        if (pattern & (0x8000u >> (i % 16))) plotStroke(s, x, y, acrossIsVertical);
        if (x == x2 && y == y2) break;
        const int e2 = 2 * err;
        if (e2 > -dy) err -= dy, x += sx;
        if (e2 < dx) err += dx, y += sy;
    }
}

struct Offset {
    int dx, dy;  // from the centre, y growing downwards
};

// One quadrant of the 1-pixel ellipse outline (midpoint algorithm), x >= 0 and y >= 0.
std::vector<Offset> ellipseQuadrant(int rx, int ry) {
    std::vector<Offset> quadrant;
    if (rx == 0 || ry == 0) {
        for (int i = 0; i <= std::max(rx, ry); ++i) quadrant.push_back(rx == 0 ? Offset{0, i} : Offset{i, 0});
        return quadrant;
    }
    const long long a2 = 1LL * rx * rx, b2 = 1LL * ry * ry;
    long long x = 0, y = ry;
    long long d = b2 - a2 * ry + a2 / 4;
    while (b2 * x <= a2 * y) {
        quadrant.push_back({int(x), int(y)});
        if (d < 0) d += b2 * (2 * x + 3);
        else d += b2 * (2 * x + 3) + a2 * (2 - 2 * y), --y;
        ++x;
    }
    d = b2 * (2 * x + 1) * (2 * x + 1) / 4 + a2 * (y - 1) * (y - 1) - a2 * b2;
    while (y >= 0) {
        quadrant.push_back({int(x), int(y)});
        if (d > 0) d += a2 * (3 - 2 * y);
        else d += b2 * (2 * x + 2) + a2 * (3 - 2 * y), ++x;
        --y;
    }
    return quadrant;
}

// All pixels of the 1-pixel ellipse outline, each quadrant mirrored, each pixel once.
std::vector<Offset> ellipseOutline(int rx, int ry) {
    const std::vector<Offset> quadrant = ellipseQuadrant(rx, ry);
    std::vector<Offset> all;
    all.reserve(quadrant.size() * 4);
    for (const Offset& o : quadrant)
        for (int sxm : {1, -1})
            for (int sym : {1, -1}) all.push_back({o.dx * sxm, o.dy * sym});
    std::sort(all.begin(), all.end(), [](Offset a, Offset b) { return a.dx != b.dx ? a.dx < b.dx : a.dy < b.dy; });
    all.erase(std::unique(all.begin(), all.end(), [](Offset a, Offset b) { return a.dx == b.dx && a.dy == b.dy; }),
              all.end());
    return all;
}

// The ellipse's own angle of an outline pixel, 0..360: the point at angle a is
// (rx cos a, -ry sin a).
double angleOf(Offset o, int rx, int ry) {
    const double ux = rx ? double(o.dx) / rx : 0.0, uy = ry ? double(-o.dy) / ry : 0.0;
    double a = std::atan2(uy, ux) * 180.0 / std::numbers::pi;
    return a < 0 ? a + 360.0 : a;
}

bool withinArc(double a, int start, int end) {
    while (a < start) a += 360.0;
    return a <= end + 1e-9;
}

}  // namespace

void moveto(int x, int y) {
    requireGraphics();
    graphicsState().currentX = x;
    graphicsState().currentY = y;
}

int getx() {
    requireGraphics();
    return graphicsState().currentX;
}

int gety() {
    requireGraphics();
    return graphicsState().currentY;
}

void line(int x1, int y1, int x2, int y2) {
    requireGraphics();
    drawLine(graphicsState(), x1, y1, x2, y2);
}

void lineto(int x, int y) {
    requireGraphics();
    GraphicsState& s = graphicsState();
    drawLine(s, s.currentX, s.currentY, x, y);
    s.currentX = x;
    s.currentY = y;
}

void linerel(int dx, int dy) {
    requireGraphics();
    lineto(graphicsState().currentX + dx, graphicsState().currentY + dy);
}

void rectangle(int left, int top, int right, int bottom) {
    requireGraphics();
    GraphicsState& s = graphicsState();
    drawLine(s, left, top, right, top);
    drawLine(s, right, top, right, bottom);
    drawLine(s, right, bottom, left, bottom);
    drawLine(s, left, bottom, left, top);
}

void ellipse(int x, int y, int startAngle, int endAngle, int xRadius, int yRadius) {
    requireGraphics();
    GraphicsState& s = graphicsState();
    const int rx = std::abs(xRadius), ry = std::abs(yRadius);
    int start = ((startAngle % 360) + 360) % 360, end = endAngle;
    while (end < start) end += 360;
    if (end - start > 360) end = start + 360;
    const auto plotArcPixel = [&s](int px, int py) {
        plotStroke(s, px, py, true);
        if (s.lineSettings.thickness == 3) plotStroke(s, px, py, false);
    };
    for (const Offset& o : ellipseOutline(rx, ry))
        if (withinArc(angleOf(o, rx, ry), start, end)) plotArcPixel(x + o.dx, y + o.dy);
    // The exact end points, so that lines drawn to them join the arc.
    for (int deg : {start, end}) {
        const double a = deg * std::numbers::pi / 180.0;
        plotArcPixel(x + int(std::lround(rx * std::cos(a))), y + int(std::lround(-ry * std::sin(a))));
    }
}
