// console_run_test.cpp - a run that a console key stops in the middle: its fills abandoned where
// they were, on deep stacks and with nodes in their containers, leave nothing held, nothing
// points at their records afterwards, and the next run counts exactly as a fresh one.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app_screen.h"
#include "code_view.h"
#include "composer.h"
#include "console_keys.h"
#include "node_memory.h"
#include "pixel_access.h"
#include "progress.h"
#include "race.h"

namespace {

// Stops the run at every "r".
ConsoleVerdict stopAtR(void*, int key) { return key == 'r' ? ConsoleVerdict::endRun : ConsoleVerdict::ignored; }

struct Counts {
    std::array<long, 5> steps{}, reads{};
};

Counts countsOfRun() {
    Counts c;
    for (int p = 1; p <= 4; ++p) {
        c.steps.at(static_cast<std::size_t>(p)) = progressOfPanel(p).status.steps;
        c.reads.at(static_cast<std::size_t>(p)) = progressOfPanel(p).status.reads;
    }
    return c;
}

class ConsoleRun : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { paceSetConsole(ConsoleHook{stopAtR, nullptr, nullptr}); }
    void TearDown() override { paceSetConsole(ConsoleHook{}); }
};

TEST_P(ConsoleRun, AStoppedRunLeavesNothingHeldAndTheNextRunsAsAFreshOne) {
    const bool race = GetParam();
    Counts fresh;
    {
        LaidOutScreen screen(640, 480);
        paceConfigure(normalSpeed, false);
        ASSERT_TRUE(runChosenFills(false, race, 0));
        fresh = countsOfRun();
    }
    // At 2 s every fill of a race is under way; one after another, the recursive fill is.
    LaidOutScreen screen(640, 480, "2000:r");
    paceConfigure(normalSpeed, false);
    EXPECT_FALSE(runChosenFills(false, race, 0));
    EXPECT_EQ(nodesInUse(), 0);
    EXPECT_EQ(nodeBytesHeld(), 0u);
    const Counts stopped = countsOfRun();
    EXPECT_GT(stopped.steps[1], 0);
    EXPECT_LT(stopped.steps[1], fresh.steps[1]);
    if (race) {
        EXPECT_GT(stopped.steps[2], 0) << "the queue had nodes when it was abandoned";
    }
    redrawScreen();
    ASSERT_TRUE(runChosenFills(false, race, 0));
    const Counts again = countsOfRun();
    EXPECT_EQ(again.steps, fresh.steps);
    EXPECT_EQ(again.reads, fresh.reads);
}

INSTANTIATE_TEST_SUITE_P(InTurnAndRaced, ConsoleRun, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Race" : "InTurn"; });

TEST(ConsoleRunOne, OnePanelsFillRunsAloneAndTheOthersStayNotStarted) {
    LaidOutScreen screen(640, 480);
    paceConfigure(maxSpeed, false);
    ASSERT_TRUE(runChosenFills(false, false, 3));
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(progressOfPanel(p).started, p == 3) << "panel " << p;
    EXPECT_GT(progressOfPanel(3).status.steps, 0);
    paceConfigure(normalSpeed, false);
}

// The code pane while runs are stopped: at 320x200 and 8 times the normal speed, a moment inside
// each panel's fill of a run in turn (the fills take 0-647, 649-1305, 1311-1744 and 1750-2192 ms).
struct InsideFill {
    int panel;
    const char* keys;
    const char* file;  // the panel's fill's source, which the pane shows
};
const InsideFill insideFills[] = {
    {1, "300:r", "fill_recursive.cpp"},
    {2, "1000:r", "fill_by_queue.cpp"},
    {3, "1500:r", "fill_by_stack.cpp"},
    {4, "2120:r", "fill_spans.cpp"},
};
constexpr int eightTimesNormal = normalSpeed + 3;

int panelAtStop = 0;
ConsoleVerdict stopAtRNoting(void*, int key) {
    if (key != 'r') return ConsoleVerdict::ignored;
    panelAtStop = fillRun().panel;
    return ConsoleVerdict::endRun;
}

std::string shownFile() {
    const CodeFocus focus = codeViewFocus();
    return focus.file ? std::string(focus.file->name) : "";
}

class StoppedWithCode : public ::testing::TestWithParam<InsideFill> {
protected:
    void SetUp() override {
        codeViewConfigure(true, true);
        paceSetConsole(ConsoleHook{stopAtRNoting, nullptr, nullptr});
        paceConfigure(eightTimesNormal, false);
        panelAtStop = 0;
    }
    void TearDown() override {
        composerClose(programComposer());
        paceSetConsole(ConsoleHook{});
        paceConfigure(normalSpeed, false);
        codeViewConfigure(false, false);
    }
};

// The pane lets go of a run given up in the middle as it does of one that ended: it shows where
// that fill stopped, shown again by its key it does so without the run, and the next run takes it.
TEST_P(StoppedWithCode, NothingPointsAtTheStoppedRunAndTheNextRunTakesThePane) {
    const InsideFill& c = GetParam();
    LaidOutScreen screen(320, 200, c.keys);
    composerOpen(programComposer(), 320, 200, headlessLayout(320, 200, false));
    ASSERT_TRUE(viewShowsCode());
    EXPECT_FALSE(runChosenFills(false, false, 0));
    ASSERT_EQ(panelAtStop, c.panel) << "the moment lies inside that panel's fill";
    EXPECT_EQ(codeBoard().run, nullptr) << "the pane points at a run that is gone";
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(progressOfPanel(p).run, nullptr) << "panel " << p;
    EXPECT_EQ(shownFile(), c.file);
    codeViewToggle();  // "c" twice after the run: hidden, then shown again
    codeViewToggle();
    EXPECT_EQ(shownFile(), c.file);
    EXPECT_FALSE(programComposer().code.rows.empty());
    redrawScreen();
    ASSERT_TRUE(runChosenFills(false, false, 1));
    EXPECT_EQ(shownFile(), "fill_recursive.cpp") << "the next run's fill has the pane";
    EXPECT_EQ(codeBoard().run, nullptr);
}

INSTANTIATE_TEST_SUITE_P(InEachFill, StoppedWithCode, ::testing::ValuesIn(insideFills),
                         [](const ::testing::TestParamInfo<InsideFill>& p) {
                             return "Panel" + std::to_string(p.param.panel);
                         });

}  // namespace
