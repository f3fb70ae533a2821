// The figure holds every fill at every screen size: the pixel fills paint exactly the region
// around the seed, and the span fill, which looks three columns sideways, never steps over the
// outline. Each case draws the real layout and runs the real fills on the headless screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "app_screen.h"
#include "demo.h"
#include "fill_fixture.h"
#include "fills.h"

namespace {

// Pixels of the panel's viewport that changed colour, as a mask over the viewport.
std::vector<char> snapshot(const Box& box) {
    std::vector<char> pixels;
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x) pixels.push_back(char(getpixel(x, y)));
    return pixels;
}

// Every parity of width and height and many rounding cases of the radii.
std::vector<std::pair<int, int>> screenSizes() {
    std::vector<std::pair<int, int>> sizes{{640, 480},   {640, 350},   {320, 200}, {800, 600},  {1024, 768},
                                           {1280, 1024}, {1920, 1080}, {321, 201}, {7680, 4320}};
    for (int w = 320; w <= 1000; w += 37)
        for (int h = 200; h <= 760; h += 41) sizes.push_back({w, h});
    return sizes;
}

// Each fill of the table in its own panel of the real layout: nothing painted outside the
// region around the seed, and the region painted: all of it by the pixel fills, nine tenths
// at least by the span fill, which leaves a strip along the outline where its band would not fit.
class Enclosure : public ::testing::TestWithParam<FillEntry> {};
INSTANTIATE_TEST_SUITE_P(Table, Enclosure, ::testing::ValuesIn(fillTable), fillfixture::fillCaseName);

TEST_P(Enclosure, FigureHoldsTheFillAtEverySize) {
    const FillEntry& entry = GetParam();
    const bool paintsAll = entry.fill != fillSpans;
    for (auto [w, h] : screenSizes()) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " panel " + std::to_string(entry.panel));
        LaidOutScreen screen(w, h);
        const Panel& p = panels[entry.panel];
        activatePanel(p);
        computeSeed(p);
        const Box view{0, 0, p.x2 - p.x1, p.y2 - p.y1};
        const Region region = floodRegion(seedX, seedY, p.colour, view);
        ASSERT_FALSE(region.escaped);
        const std::vector<char> before = snapshot(view);
        entry.fill(seedX, seedY);
        const std::vector<char> after = snapshot(view);
        int painted = 0, outside = 0, missed = 0;
        for (int y = view.top, k = 0; y <= view.bottom; ++y)
            for (int x = view.left; x <= view.right; ++x, ++k) {
                const bool changed = before[k] != after[k];
                painted += changed;
                if (changed && !region.contains(x, y)) ++outside;
                if (!changed && region.contains(x, y)) ++missed;
            }
        EXPECT_EQ(outside, 0) << "pixels painted outside the figure";
        if (paintsAll) EXPECT_EQ(missed, 0) << "region pixels left unpainted";
        else EXPECT_GT(painted, int(region.pixels.size()) * 9 / 10) << "span fill";
        if (HasFailure()) break;
    }
}

}  // namespace
