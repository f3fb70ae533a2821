// The main sequence: the seeds, the order and place of the four fills, the whole run.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "app_screen.h"
#include "demo.h"
#include "figure.h"
#include "layout.h"
#include "trace.h"

namespace {

struct SeedCase {
    int width, height;
    int seed[4][2];
};

const SeedCase seedCases[] = {
    {640, 480, {{152, 110}, {154, 110}, {152, 112}, {154, 112}}},
    {640, 350, {{152, 78}, {154, 78}, {152, 79}, {154, 79}}},
    {320, 200, {{72, 40}, {74, 40}, {72, 42}, {74, 42}}},
};

TEST(Demo, WorkedSeeds) {
    for (const SeedCase& c : seedCases) {
        const LaidOutScreen screen(c.width, c.height);
        for (int i = 1; i <= 4; ++i) {
            computeSeed(panels[i]);
            EXPECT_EQ(seedX, c.seed[i - 1][0]) << c.width << "x" << c.height << " panel " << i;
            EXPECT_EQ(seedY, c.seed[i - 1][1]) << c.width << "x" << c.height << " panel " << i;
        }
    }
}

// (d * 0.5 - 4) rounded is the figure's centre (d - 4) * 0.5 rounded, less 2: a shift by an
// even number keeps the direction of a half. Every panel extent the screen limits allow.
TEST(Demo, SeedIsTwoLeftOfAndAboveTheFigureCentre) {
    for (int d = 4; d <= maxScreenWidth; ++d) {
        const auto e = static_cast<std::int16_t>(d);
        computeSeed(Panel{0, 0, e, e, "", 0});
        const FigureGeometry g = figureGeometry(static_cast<std::uint16_t>(d - 4), static_cast<std::uint16_t>(d - 4));
        ASSERT_EQ(seedX, g.cx - 2) << "extent " << d;
        ASSERT_EQ(seedY, g.cy - 2) << "extent " << d;
    }
    computeSeed(Panel{100, 50, 411, 279, "", 0});  // corners need not start at 0
    EXPECT_EQ(seedX, 152);
    EXPECT_EQ(seedY, 110);
}

std::string temporaryPath(const char* name) {
    return ::testing::TempDir() + "festo_demo_" + std::to_string(::getpid()) + "_" + name;
}

struct TraceRow {
    int panel, x, y;
};

std::vector<TraceRow> readTrace(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // header
    std::vector<TraceRow> rows;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string panel, step, x, y;
        std::getline(fields, panel, ',');
        std::getline(fields, step, ',');
        std::getline(fields, x, ',');
        std::getline(fields, y, ',');
        rows.push_back({std::stoi(panel), std::stoi(x), std::stoi(y)});
    }
    return rows;
}

// Each fill runs in its own panel, in the order 1 to 4, from its seed, in the panel's colour:
// the pixel fills paint exactly the region that the figure encloses around the seed, the span
// fill paints only inside it (thin strips along the wall may stay unpainted), nothing else
// changes.
TEST(Demo, FillsRunInOrderEachInItsPanelFromItsSeed) {
    const LaidOutScreen screen(640, 480);
    Region regions[5];
    std::vector<unsigned> before;
    for (int i = 1; i <= 4; ++i) {
        activatePanel(panels[i]);
        const Panel& p = panels[i];
        computeSeed(p);
        regions[i] = floodRegion(seedX, seedY, p.colour, Box{0, 0, p.x2 - p.x1, p.y2 - p.y1});
        ASSERT_FALSE(regions[i].escaped) << "panel " << i;
    }
    for (int y = 0; y <= maxY; ++y)
        for (int x = 0; x <= maxX; ++x) before.push_back(screenPixel(x, y));

    const std::string tracePath = temporaryPath("order.csv");
    ASSERT_EQ(traceOpen(tracePath), "");
    runFills(true);
    traceClose();

    // Per screen pixel: the colour it must have, and whether keeping its old colour is allowed.
    std::vector<unsigned> expected = before;
    std::vector<char> mayStay(before.size(), 0);
    for (int i = 1; i <= 4; ++i)
        for (const auto& [x, y] : regions[i].pixels) {
            const auto at = static_cast<std::size_t>(panels[i].y1 + y) * (maxX + 1) + panels[i].x1 + x;
            expected[at] = panels[i].colour;
            mayStay[at] = i == 4;
        }
    int wrong = 0, painted4 = 0;
    for (int y = 0; y <= maxY; ++y)
        for (int x = 0; x <= maxX; ++x) {
            const auto at = static_cast<std::size_t>(y) * (maxX + 1) + x;
            const unsigned got = screenPixel(x, y);
            if (mayStay[at] && got == expected[at]) ++painted4;
            if (got == expected[at] || (mayStay[at] && got == before[at])) continue;
            if (++wrong <= 5)
                ADD_FAILURE() << "(" << x << ", " << y << "): expected colour " << expected[at]
                              << (mayStay[at] ? " or " + std::to_string(before[at]) : "") << ", got " << got;
        }
    EXPECT_EQ(wrong, 0) << "pixels that differ from the four enclosed regions painted";
    EXPECT_GT(painted4, static_cast<int>(regions[4].pixels.size()) / 2) << "the span fill paints most of its region";

    const std::vector<TraceRow> rows = readTrace(tracePath);
    std::remove(tracePath.c_str());
    ASSERT_FALSE(rows.empty());
    int panel = 0;
    for (const TraceRow& row : rows) {
        if (row.panel == panel) continue;
        ASSERT_EQ(row.panel, panel + 1) << "panels must be filled in the order 1, 2, 3, 4";
        panel = row.panel;
        computeSeed(panels[panel]);
        EXPECT_EQ(row.x, seedX) << "panel " << panel << " starts at its seed";
        EXPECT_EQ(row.y, seedY) << "panel " << panel << " starts at its seed";
    }
    EXPECT_EQ(panel, 4);
}

// The whole run returns after the final key (the key script's end gives Enter) and closes
// graphics, which writes the screenshot that was asked for.
TEST(Demo, WholeRunEndsAfterTheFinalKey) {
    const std::string shot = temporaryPath("run.png");
    ScreenOptions o;
    o.width = 320, o.height = 200, o.backend = Backend::headless, o.screenshotPath = shot;
    ASSERT_EQ(configureScreen(o).reason, "");
    runDemonstration(false);
    std::ifstream png(shot, std::ios::binary);
    char signature[8] = {};
    png.read(signature, 8);
    EXPECT_EQ(std::string(signature, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << shot;
    std::remove(shot.c_str());
    configureHeadless(640, 480);  // no screenshot for later tests
}

// A break request at the final wait ends the program there with code 255.
TEST(DemoDeathTest, BreakAtTheFinalWaitEndsWith255) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            configureHeadless(320, 200, "1000000000000:break");
            runDemonstration(false);
            std::exit(0);
        },
        ::testing::ExitedWithCode(255), "");
}

}  // namespace
