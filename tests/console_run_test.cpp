// console_run_test.cpp - a run that a console key stops in the middle: its fills abandoned where
// they were, on deep stacks and with nodes in their containers, leave nothing held, and the next
// run counts exactly as a fresh one.
#include <gtest/gtest.h>

#include <array>

#include "app_screen.h"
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

}  // namespace
