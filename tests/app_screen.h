// app_screen.h - helpers shared by the demonstration driver's tests: a headless screen of a
// given size, absolute pixel reads, and a reference flood to compare the figure against.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "graph.h"
#include "layout.h"
#include "screen_config.h"

// Configures a headless screen of w x h; the caller then opens it (setupScreen or initgraph).
inline void configureHeadless(int w, int h, const std::string& keys = "") {
    ScreenOptions o;
    o.width = w, o.height = h, o.backend = Backend::headless, o.keys = keys;
    ASSERT_EQ(configureScreen(o).reason, "") << "at " << w << "x" << h;
}

// A headless screen of w x h laid out by setupScreen, closed when this goes out of scope.
struct LaidOutScreen {
    LaidOutScreen(int w, int h, const std::string& keys = "") {
        configureHeadless(w, h, keys);
        setupScreen();
    }
    ~LaidOutScreen() { closegraph(); }
    LaidOutScreen(const LaidOutScreen&) = delete;
    LaidOutScreen& operator=(const LaidOutScreen&) = delete;
};

// The pixel at absolute screen position (x, y), whatever the viewport (getpixel is not clipped).
inline unsigned screenPixel(int x, int y) {
    ViewPortType vp;
    getviewsettings(vp);
    return getpixel(x - vp.left, y - vp.top);
}

// A box in viewport coordinates, inclusive.
struct Box {
    int left, top, right, bottom;
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// The 4-connected region of pixels not in `boundary` around the seed, in viewport
// coordinates, found without leaving `limit`. `escaped` tells whether the region reached
// the edge of the limit (and so is not enclosed inside it).
struct Region {
    std::vector<std::pair<int, int>> pixels;
    bool escaped = false;
    Box limit{0, 0, -1, -1};
    std::vector<char> seen;  // per pixel of limit, row by row: 1 when in the region
    bool contains(int x, int y) const {
        return limit.contains(x, y) && seen[static_cast<std::size_t>(y - limit.top) * (limit.right - limit.left + 1) +
                                            static_cast<std::size_t>(x - limit.left)];
    }
};

inline Region floodRegion(int seedX, int seedY, unsigned boundary, Box limit) {
    Region region;
    const int w = limit.right - limit.left + 1, h = limit.bottom - limit.top + 1;
    region.limit = limit;
    std::vector<char>& seen = region.seen;
    seen.assign(static_cast<std::size_t>(w) * h, 0);
    std::vector<std::pair<int, int>> pending{{seedX, seedY}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (!limit.contains(x, y)) {
            region.escaped = true;
            continue;
        }
        char& mark = seen[static_cast<std::size_t>(y - limit.top) * w + (x - limit.left)];
        if (mark || getpixel(x, y) == boundary) continue;
        mark = 1;
        region.pixels.push_back({x, y});
        pending.insert(pending.end(), {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}});
    }
    return region;
}
