// simulate_test.cpp - be the fill: the order a student is checked against is the fill's own (its
// trace rows on the same grid), the hint says what the fill holds before each paint (against the
// fills' textbook definitions), a span is picked anywhere on its band, the fill's two names, and a
// cell of the magnified grid is at least 16 pixels a side as the smallest and the largest screens
// are shown.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app_screen.h"
#include "composer.h"
#include "fill_fixture.h"
#include "pixel_access.h"
#include "simulate.h"
#include "trace.h"

namespace {

using fillfixture::readTrace;
using fillfixture::tracePathFor;
using fillfixture::TraceRow;

std::string caseName(const ::testing::TestParamInfo<FillEntry>& info) { return info.param.name; }

class SimulateOrderOf : public ::testing::TestWithParam<FillEntry> {};

// The order: the fill run again on the grid with a trace open, its rows one to one the answers.
TEST_P(SimulateOrderOf, IsTheFillsOwnTraceOnTheGrid) {
    const FillEntry& fill = GetParam();
    LaidOutScreen screen(640, 480);
    const SimulateOrder order = simulateOrder(fill.panel);
    ASSERT_FALSE(order.answers.empty());

    setlinestyle(0, 0, 3);
    activatePanel(panels[static_cast<std::size_t>(fill.panel)]);
    simulateDrawSmallGrid();
    const std::string path = tracePathFor("trace");
    ASSERT_EQ(traceOpen(path), "");
    traceBeginPanel(fill.panel);
    paceConfigure(maxSpeed, false);
    fill.fill(simulateStartX, simulateStartY);
    traceClose();
    const std::vector<TraceRow> rows = readTrace(path);
    std::remove(path.c_str());

    ASSERT_EQ(order.answers.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SimulateAnswer& a = order.answers[i];
        const TraceRow& r = rows[i];
        EXPECT_EQ(a.span, r.span) << "answer " << i;
        EXPECT_EQ(a.x, r.x) << "answer " << i;
        EXPECT_EQ(a.y, r.y) << "answer " << i;
        if (r.span) {
            EXPECT_EQ(a.top, r.top) << "answer " << i;
            EXPECT_EQ(a.bottom, r.bottom) << "answer " << i;
        }
    }
    const auto cells = [](const std::vector<SimulateAnswer>& answers) {
        std::size_t n = 0;
        for (const SimulateAnswer& a : answers) n += a.cells.size();
        return n;
    };
    if (fill.fill == fillSpans) return;
    EXPECT_EQ(cells(order.answers), order.answers.size()) << "a pixel fill's answer is one cell";
    EXPECT_EQ(order.counts.plots, static_cast<long>(rows.size()));
}

INSTANTIATE_TEST_SUITE_P(Table, SimulateOrderOf, ::testing::ValuesIn(fillTable), caseName);

bool open(int x, int y) {
    return x >= 0 && y >= 0 && x < simulateColumns && y < simulateRows &&
           simulateGrid.at(static_cast<std::size_t>(y)).at(static_cast<std::size_t>(x)) != '#';
}

struct Cell {
    int x, y;
};
constexpr Cell sides[] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

// The first line the hint gives before each paint, from the fill's definition: the container's size
// (a queue takes its oldest point out, a stack its newest), or the chain of open calls.
std::vector<std::string> modelHeldLines(const FillEntry& fill) {
    std::vector<std::string> lines;
    std::vector<std::vector<bool>> painted(simulateRows, std::vector<bool>(simulateColumns, false));
    const auto holds = [](std::size_t n) {
        return "holds " + std::to_string(n) + (n == 1 ? " point" : " points") + (n > 0 ? ", next out first:" : "");
    };
    if (fill.fill == fillRecursive) {
        long depth = 0;
        const auto visit = [&](auto& self, int x, int y) -> void {
            ++depth;
            lines.push_back("open calls: " + std::to_string(depth) + ", innermost first");
            painted[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = true;
            for (const Cell s : sides)
                if (open(x + s.x, y + s.y) &&
                    !painted[static_cast<std::size_t>(y + s.y)][static_cast<std::size_t>(x + s.x)])
                    self(self, x + s.x, y + s.y);
            --depth;
        };
        visit(visit, simulateStartX, simulateStartY);
        return lines;
    }
    const bool queue = fill.fill == fillByQueue;
    std::deque<Cell> held;
    lines.emplace_back("");  // the start is painted before its container holds anything
    painted[simulateStartY][simulateStartX] = true;
    held.push_back({simulateStartX, simulateStartY});
    while (!held.empty()) {
        const Cell p = queue ? held.front() : held.back();
        if (queue) held.pop_front();
        else held.pop_back();
        for (const Cell s : sides) {
            const int x = p.x + s.x, y = p.y + s.y;
            if (!open(x, y) || painted[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]) continue;
            lines.push_back(holds(held.size()));
            painted[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = true;
            held.push_back({x, y});
        }
    }
    return lines;
}

bool pixelFill(const FillEntry& fill) { return fill.fill != fillSpans; }

class SimulateHint : public ::testing::TestWithParam<FillEntry> {};

TEST_P(SimulateHint, SaysWhatTheFillHoldsBeforeEachPaint) {
    const FillEntry& fill = GetParam();
    LaidOutScreen screen(640, 480);
    const SimulateOrder order = simulateOrder(fill.panel);
    const std::vector<std::string> model = modelHeldLines(fill);
    ASSERT_EQ(order.answers.size(), model.size());
    for (std::size_t i = 0; i < model.size(); ++i) {
        const std::vector<std::string>& held = order.answers[i].held;
        if (model[i].empty()) {
            EXPECT_TRUE(held.empty() || held[0].starts_with("holds 0")) << "answer " << i;
            continue;
        }
        ASSERT_FALSE(held.empty()) << "answer " << i;
        EXPECT_EQ(held[0], model[i]) << "answer " << i;
    }
    // The recursive fill's innermost open call is the pixel it paints.
    if (fill.fill != fillRecursive) return;
    for (const SimulateAnswer& a : order.answers) {
        ASSERT_GE(a.held.size(), 2u);
        EXPECT_TRUE(a.held[1].starts_with(" (" + std::to_string(a.x) + "," + std::to_string(a.y) + ")")) << a.held[1];
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SimulateHint, ::testing::ValuesIn(fillfixture::fillsWhere(pixelFill)), caseName);

// The queue after its fourth paint: the start's first three neighbours wait, oldest first.
TEST(SimulateHintWords, ListTheQueuesPointsInTheOrderTheyLeave) {
    LaidOutScreen screen(640, 480);
    int queue = 0;
    ASSERT_EQ(simulateParse("fillByQueue", queue), "");
    const SimulateOrder order = simulateOrder(queue);
    ASSERT_GE(order.answers.size(), 5u);
    EXPECT_EQ(order.answers[4].held,
              (std::vector<std::string>{"holds 3 points, next out first:", " (6,11) (7,10) (8,11)"}));
}

// The spans: the student picks one anywhere on its band, three columns wide, its rows alone.
TEST(SimulateSpans, APickAnywhereOnTheBandIsRight) {
    SimulateAnswer span;
    span.span = true;
    span.x = 7, span.y = 11, span.top = 8, span.bottom = 12;
    EXPECT_TRUE(simulateAccepts(span, 6, 8));
    EXPECT_TRUE(simulateAccepts(span, 8, 12));
    EXPECT_TRUE(simulateAccepts(span, 7, 10));
    EXPECT_FALSE(simulateAccepts(span, 9, 10));
    EXPECT_FALSE(simulateAccepts(span, 7, 7));
    EXPECT_FALSE(simulateAccepts(span, 5, 13));
    SimulateAnswer pixel;
    pixel.x = 3, pixel.y = 4;
    EXPECT_TRUE(simulateAccepts(pixel, 3, 4));
    EXPECT_FALSE(simulateAccepts(pixel, 4, 4));
}

TEST(SimulateNames, EitherOfAFillsTwoNamesAndNothingElse) {
    for (const FillEntry& fill : fillTable) {
        int panel = 0;
        EXPECT_EQ(simulateParse(fill.shortName, panel), "");
        EXPECT_EQ(panel, fill.panel);
        panel = 0;
        EXPECT_EQ(simulateParse(fill.name, panel), "");
        EXPECT_EQ(panel, fill.panel);
    }
    int panel = 0;
    for (const char* wrong : {"", "Queue", "fillbyqueue", "2", "span", "queue "})
        EXPECT_TRUE(simulateParse(wrong, panel).starts_with(std::string("--simulate ") + wrong + ": expected"))
            << wrong;
}

// The grid fills the screen; as the screen is shown (full screen on a 1920x1080 desktop, as a
// headless recording is made, or in a window at its scale) a cell is at least 16 pixels a side.
TEST(SimulateCells, AreAtLeast16PixelsASideAsTheSmallestAndLargestScreensAreShown) {
    struct Case {
        int w, h;
    };
    const PixelSize desktop{1920, 1080};
    for (const Case c : {Case{320, 200}, Case{640, 480}, Case{1920, 1080}, Case{7680, 4320}}) {
        const SimulateGeometry g = simulateGeometry(c.w, c.h);
        EXPECT_GE(g.left, 0);
        EXPECT_GE(g.top, 0);
        EXPECT_LE(g.left + g.cell * simulateColumns, c.w);
        EXPECT_LE(g.top + g.cell * simulateRows, c.h);
        // The canvas (the screen with the strip) is shown at its fit scale on the desktop.
        const auto shownCell = [&](const CanvasLayout& layout, bool wholeScale) {
            const Scale fit = fitScale(layout.width, layout.height, desktop, wholeScale);
            return g.cell * static_cast<double>(layout.screen.w) / c.w * static_cast<double>(fit.num) /
                   static_cast<double>(fit.den);
        };
        for (const bool wholeScale : {false, true}) {
            const CanvasLayout shown = chooseLayout(c.w, c.h, desktop, wholeScale, wholeScale ? 8 : 16);
            EXPECT_GE(shownCell(shown, wholeScale), 16.0)
                << c.w << "x" << c.h << (wholeScale ? " in a window" : " full screen");
        }
        EXPECT_GE(shownCell(headlessLayout(c.w, c.h, false), false), 16.0) << c.w << "x" << c.h << " recorded";
    }
    EXPECT_EQ(simulateGeometry(320, 200).cell, 14);
}

}  // namespace
