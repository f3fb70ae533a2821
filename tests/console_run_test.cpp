// console_run_test.cpp - a run that a console key stops in the middle: its fills abandoned where
// they were, on deep stacks and with nodes in their containers, leave nothing held, nothing
// points at their records afterwards, and the next run counts exactly as a fresh one.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>

#include "app_screen.h"
#include "code_view.h"
#include "composer.h"
#include "console.h"
#include "console_keys.h"
#include "fill_fixture.h"
#include "node_memory.h"
#include "pixel_access.h"
#include "progress.h"
#include "race.h"
#include "scene.h"
#include "trace.h"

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

// --fill: the console's first run is of that panel's fill alone, as its key would choose.
TEST(ConsoleRunOne, TheFillGivenRunsAloneInTheConsolesFirstRun) {
    for (int panel = 1; panel <= 4; ++panel) {
        configureHeadless(320, 200, "");  // the script used up: Enter at the done picture ends it
        composerOpen(programComposer(), 320, 200, headlessLayout(320, 200, false));
        paceConfigure(maxSpeed, false);
        runConsole(false, false, panel);
        for (int p = 1; p <= 4; ++p)
            EXPECT_EQ(progressOfPanel(p).started, p == panel) << "--fill " << panel << ", panel " << p;
        EXPECT_EQ(progressOfPanel(panel).status.state, FillState::done);
        composerClose(programComposer());
    }
    paceConfigure(normalSpeed, false);
}

// The code pane while runs are stopped: at 320x200 and 8 times the normal speed, a moment inside
// each panel's fill of a run in turn (the fills take 0-647, 649-1305, 1311-1744 and 1750-2192 ms).
struct InsideFill {
    int panel;
    long atMs;
    const char* file;  // the panel's fill's source, which the pane shows
};
const InsideFill insideFills[] = {
    {1, 300, "fill_recursive.cpp"},
    {2, 1000, "fill_by_queue.cpp"},
    {3, 1500, "fill_by_stack.cpp"},
    {4, 2120, "fill_spans.cpp"},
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
    LaidOutScreen screen(320, 200, std::to_string(c.atMs) + ":r");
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

// A whole console session, driven by its key script: a key that restarts the run at a moment
// inside one of the fills, then, once that run has ended, every key of the picture that stays
// (those that change nothing, the view's, and each restart, every run followed by "c" twice),
// the last run panel 4's fill alone, and one of the ends. The session ends as the script says,
// and nothing of any run it gave up or finished is held or pointed at.
struct RestartKey {
    const char* key;  // as the key script names it
    const char* name;
};
const RestartKey restartKeys[] = {{"r", "R"},           {"0", "Digit0"},     {"1", "Digit1"}, {"2", "Digit2"},
                                  {"3", "Digit3"},      {"4", "Digit4"},     {"t", "T"},      {"m", "M"},
                                  {"[", "SceneBefore"}, {"]", "SceneAfter"}, {"e", "Editor"}};
const char* const doneKeysUnchanging[] = {"c", "c",     "?",    "?",     "f1", "f1",  "space", "s",
                                          "n", "right", "plus", "minus", "g",  "f11", "x",     "tab"};
const char* const doneKeysRestarting[] = {"r", "1", "2", "3", "4", "0", "t", "t", "m", "[", "]", "e", "4"};
const char* const endKeys[] = {"q", "esc", "enter"};
// Longer than any run of these scenes at this size and speed (the square's four fills in turn
// take 60 s).
constexpr long runRoomMs = 100000;

using SessionCase = std::tuple<int, InsideFill>;  // the restart key's index, the moment

struct KeyScript {
    std::string text;
    long atMs = 0;
    void press(const char* key, long afterMs) {
        atMs += afterMs;
        text += std::to_string(atMs) + ":" + key + " ";
    }
};

std::string sessionScript(const SessionCase& c) {
    const int keyIndex = std::get<0>(c);
    const InsideFill& inside = std::get<1>(c);
    KeyScript script;
    script.press(restartKeys[keyIndex].key, inside.atMs);
    if (restartKeys[keyIndex].key == std::string("e")) script.press("enter", 1);  // the editor runs what it has
    script.atMs += runRoomMs;
    for (const char* key : doneKeysUnchanging) script.press(key, 1);
    for (const char* key : doneKeysRestarting) {
        script.press(key, 1);
        if (key == std::string("e")) script.press("enter", 1);
        script.press("c", runRoomMs);
        script.press("c", 1);
    }
    script.press(endKeys[(keyIndex + inside.panel) % 3], 1);
    return script.text;
}

class ConsoleSession : public ::testing::TestWithParam<SessionCase> {
protected:
    void SetUp() override {
        codeViewConfigure(true, true);
        paceConfigure(eightTimesNormal, false);
    }
    void TearDown() override {
        composerClose(programComposer());
        paceConfigure(normalSpeed, false);
        codeViewConfigure(false, false);
        activeScene = Scene{};
        startOption = StartOption{};
    }
};

// Runs in the trace: each begins with the header row.
int tracedRuns(const std::string& path) {
    std::ifstream in(path);
    int runs = 0;
    for (std::string line; std::getline(in, line);) runs += line.rfind("panel,", 0) == 0 ? 1 : 0;
    return runs;
}

TEST_P(ConsoleSession, ARestartInsideAFillThenEveryKeyOfTheEndLeavesNothingOfTheRuns) {
    const std::string tracePath = fillfixture::tracePathFor("session");
    configureHeadless(320, 200, sessionScript(GetParam()));
    ASSERT_EQ(traceOpen(tracePath), "");
    composerOpen(programComposer(), 320, 200, headlessLayout(320, 200, false));
    runConsole(true, false);
    // The run cut short, the one its key began, and one for each restart after a run.
    EXPECT_EQ(tracedRuns(tracePath), 2 + static_cast<int>(std::size(doneKeysRestarting)));
    std::remove(tracePath.c_str());
    for (int p = 1; p <= 4; ++p) {
        EXPECT_EQ(progressOfPanel(p).run, nullptr) << "panel " << p;
        EXPECT_EQ(progressOfPanel(p).started, p == 4) << "panel " << p << ": the last run was panel 4's alone";
    }
    EXPECT_EQ(progressOfPanel(4).status.state, FillState::done);
    EXPECT_EQ(codeBoard().run, nullptr) << "the pane points at a run that is gone";
    EXPECT_EQ(shownFile(), "fill_spans.cpp") << "the last run's fill";
    EXPECT_EQ(codeViewFocus().depth, 0);
    EXPECT_EQ(nodesInUse(), 0);
}

std::string sessionName(const ::testing::TestParamInfo<SessionCase>& info) {
    const int keyIndex = std::get<0>(info.param);
    return std::string(restartKeys[keyIndex].name) + "InPanel" + std::to_string(std::get<1>(info.param).panel);
}

INSTANTIATE_TEST_SUITE_P(RestartKeysInEachFill, ConsoleSession,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(restartKeys))),
                                            ::testing::ValuesIn(insideFills)),
                         sessionName);

}  // namespace
