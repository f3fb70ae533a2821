// The figure: its measures (exact against integer arithmetic over the whole 16-bit range), the
// drawn outline, and that the outline encloses the seed at every kind of screen size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app_screen.h"
#include "figure.h"
#include "layout.h"

namespace {

struct GeometryCase {
    const char* where;
    int w, h;
    int cx, cy, rx, ry, dx, dy;
};

const GeometryCase geometryCases[] = {
    {"640x480 panel 1", 307, 225, 154, 112, 61, 22, 31, 19},
    {"640x480 panel 2", 311, 225, 156, 112, 62, 22, 31, 19},
    {"640x480 panel 3", 307, 227, 154, 114, 61, 23, 31, 20},
    {"640x480 panel 4", 311, 227, 156, 114, 62, 23, 31, 20},
    {"320x200 panel 1", 147, 85, 74, 42, 29, 8, 15, 7},
    {"640x350 panel 1", 307, 160, 154, 80, 61, 16, 31, 14},
    {"rx 63", 315, 215, 158, 108, 63, 22, 32, 19},  // W = 305 would give cx 152
    {"odd W, half to even", 305, 225, 152, 112, 61, 22, 31, 19},
};

TEST(Figure, WorkedMeasures) {
    for (const GeometryCase& c : geometryCases) {
        const FigureGeometry g = figureGeometry(static_cast<std::uint16_t>(c.w), static_cast<std::uint16_t>(c.h));
        EXPECT_EQ((std::vector<int>{g.cx, g.cy, g.rx, g.ry, g.dx, g.dy}),
                  (std::vector<int>{c.cx, c.cy, c.rx, c.ry, c.dx, c.dy}))
            << c.where << " (W " << c.w << ", H " << c.h << "): cx cy rx ry dx dy";
    }
}

// value / divisor to the nearest integer, an exact half to the even neighbour, in integers.
long exactRound(long value, long divisor) {
    const long q = value / divisor, twiceRest = 2 * (value % divisor);
    if (twiceRest != divisor) return twiceRest > divisor ? q + 1 : q;
    return q % 2 == 0 ? q : q + 1;
}

// Floating point must not blur the halves: 0.1 and 0.2 are not exact in binary, and the mouth
// angle lies a hair below pi/3 so that an odd rx rounds its half up. Every size whose centre
// fits the signed 16-bit cx, cy (65535 would give 32768).
TEST(Figure, MeasuresAreExactOverTheWhole16BitRange) {
    int failures = 0;
    for (long v = 0; v <= 65534 && failures < 10; ++v) {
        const auto u = static_cast<std::uint16_t>(v);
        const FigureGeometry g = figureGeometry(u, u);
        const long rx = exactRound(v, 5), ry = exactRound(v, 10);
        const long dx = (rx + 1) / 2;
        const long dy = std::lround(static_cast<double>(ry) * std::sqrt(3.0L) / 2);
        const std::vector<long> want{exactRound(v, 2), exactRound(v, 2), rx, ry, dx, dy};
        const std::vector<long> got{g.cx, g.cy, g.rx, g.ry, g.dx, g.dy};
        if (got != want) {
            ++failures;
            ADD_FAILURE() << "W = H = " << v << ": cx cy rx ry dx dy expected " << want[0] << " " << want[1] << " "
                          << want[2] << " " << want[3] << " " << want[4] << " " << want[5] << ", got " << got[0] << " "
                          << got[1] << " " << got[2] << " " << got[3] << " " << got[4] << " " << got[5];
        }
    }
}

// Panel 1 at 640x480: both mouth lines start at (cx + 1, cy) and end at (186, 131) and
// (186, 93); the arc runs over the left, so the right of the ellipse stays open.
TEST(Figure, DrawnOutline) {
    const LaidOutScreen screen(640, 480);
    activatePanel(panels[1]);
    const FigureGeometry g = figureGeometry(307, 225);
    drawFigure(307, 225);  // once more over setupScreen's, for the current position
    EXPECT_EQ(getx(), 186) << "current position ends at the upper mouth line's end";
    EXPECT_EQ(gety(), 93);
    const struct {
        const char* what;
        int x, y;
        unsigned colour;
    } probes[] = {
        {"mouth lines' start", g.cx + 1, g.cy, 4},
        {"lower line's end", 186, 131, 4},
        {"upper line's end", 186, 93, 4},
        {"arc at 180 degrees", g.cx - g.rx, g.cy, 4},
        {"arc at 90 degrees", g.cx, g.cy - g.ry, 4},
        {"arc at 270 degrees", g.cx, g.cy + g.ry, 4},
        {"open mouth at 0 degrees", g.cx + g.rx, g.cy, 0},
        {"seed", g.cx - 2, g.cy - 2, 0},
        {"centre", g.cx, g.cy, 0},
    };
    for (const auto& p : probes)
        EXPECT_EQ(getpixel(p.x, p.y), p.colour) << p.what << " at (" << p.x << ", " << p.y << ")";
}

// Screen sizes from 320x200 to 1920x1080 in a fixed pseudo-random order, so that the panels'
// widths and heights take every remainder that the rounding depends on, plus the extremes.
std::vector<std::pair<int, int>> screenSizes() {
    std::vector<std::pair<int, int>> sizes{{320, 200}, {321, 201},   {320, 201},   {321, 200},   {640, 480},
                                           {640, 350}, {1920, 1080}, {1919, 1079}, {3840, 2160}, {7680, 4320}};
    std::uint32_t state = 12345;
    for (int i = 0; i < 300; ++i) {
        state = state * 1103515245u + 12345u;
        const int w = 320 + static_cast<int>((state >> 8) % 1601);
        state = state * 1103515245u + 12345u;
        const int h = 200 + static_cast<int>((state >> 8) % 881);
        sizes.push_back({w, h});
    }
    return sizes;
}

// One laid-out figure: its panel, measures and the region that a flood from its seed reaches
// inside its bounding box.
struct LaidOutFigure {
    std::string where;
    const Panel* panel;
    FigureGeometry g;
    Region region;
};

// Calls check(figure) for each panel's figure at each of screenSizes(), its panel active.
template <typename Check>
void forEveryFigure(Check check) {
    for (const auto& [w, h] : screenSizes()) {
        const LaidOutScreen screen(w, h);
        for (int i = 1; i <= 4; ++i) {
            const Panel& p = panels[i];
            activatePanel(p);
            const auto fw = static_cast<std::uint16_t>(p.x2 - p.x1 - 4);
            const auto fh = static_cast<std::uint16_t>(p.y2 - p.y1 - 4);
            const FigureGeometry g = figureGeometry(fw, fh);
            const Box box{g.cx - g.rx - 1, g.cy - g.ry - 1, g.cx + g.rx + 1, g.cy + g.ry + 1};
            check(LaidOutFigure{"at " + std::to_string(w) + "x" + std::to_string(h) + ", panel " + std::to_string(i) +
                                    " (W " + std::to_string(fw) + ", H " + std::to_string(fh) + ")",
                                &p, g, floodRegion(g.cx - 2, g.cy - 2, p.colour, box)});
        }
    }
}

// The outline must be closed around the seed: a 4-connected flood from (cx - 2, cy - 2) over
// pixels not in the panel's colour never leaves the figure's bounding box, and it reaches the
// left half of the body (the seed is not caught in a pocket by the mouth lines).
TEST(Figure, OutlineEnclosesTheSeedAtEverySize) {
    forEveryFigure([](const LaidOutFigure& f) {
        const bool reachesBody = f.region.contains(f.g.cx - f.g.rx / 2, f.g.cy);
        EXPECT_FALSE(f.region.escaped || f.region.pixels.empty() || !reachesBody)
            << f.where << ": region of " << f.region.pixels.size() << " pixels"
            << (f.region.escaped ? ", escapes the figure" : "")
            << (reachesBody ? "" : ", does not reach the body's left half");
    });
}

// The span fill looks lineThickness (3) columns sideways from its centre columns, seed x + 3k,
// so along every row the wall must be thick enough that such a look lands in the region or in
// the wall, never beyond it. (Off that grid the mouth's tip is thinner, and no look starts there.)
TEST(Figure, OutlineHoldsTheSpanFillsSidewaysLooks) {
    int thinWalls = 0;
    forEveryFigure([&](const LaidOutFigure& f) {
        const int seedColumn = f.g.cx - 2;
        for (const auto& [x, y] : f.region.pixels) {
            if ((x - seedColumn) % 3 != 0) continue;
            for (const int step : {-3, 3})
                if (!f.region.contains(x + step, y) && getpixel(x + step, y) != f.panel->colour && ++thinWalls <= 5)
                    ADD_FAILURE() << f.where << ": a look from (" << x << ", " << y << ") to (" << x + step << ", " << y
                                  << ") steps over the wall";
        }
    });
    EXPECT_EQ(thinWalls, 0) << "places where a look 3 columns sideways lands beyond the wall";
}

}  // namespace
