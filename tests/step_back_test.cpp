// step_back_test.cpp - a moment reached by replaying the run from its start (the console's step
// back, Home and --at) is the moment reached forward, step by step: the screen, the waiting
// points marked, every panel's counts and the code pane's place, for every moment of a small
// run in turn and raced; a moment past a fill's end holds the run where that fill ends; and a
// replay writes only the trace rows that no pass of the run has written.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app_screen.h"
#include "code_view.h"
#include "composer.h"
#include "console.h"
#include "console_keys.h"
#include "fill_fixture.h"
#include "graphics_state.h"
#include "pixel_access.h"
#include "progress.h"
#include "race.h"
#include "scheduler.h"
#include "trace.h"

namespace {

constexpr int width = 320, height = 200;  // the figure: 1114 steps in all

// What a moment shows and counts, but the times (a step held by a key counts its hold).
struct PanelCounts {
    FillState state;
    long steps, painted, reads, waiting, peak;
    bool operator==(const PanelCounts&) const = default;
};
struct Shown {
    std::vector<std::uint8_t> screen, markCount, markColour;
    std::array<PanelCounts, 4> panels;
    CodeFocus code;
    bool operator==(const Shown&) const = default;
};

Shown momentNow() {
    Shown m;
    m.screen = graphicsState().screen.pixels;
    const Composer& c = programComposer();
    m.markCount = c.markCount;
    m.markColour = c.markColour;
    for (int p = 1; p <= 4; ++p) {
        const PanelStatus& s = progressOfPanel(p).status;
        m.panels.at(static_cast<std::size_t>(p - 1)) = {s.state, s.steps, s.painted, s.reads, s.waiting, s.peakWaiting};
    }
    m.code = codeViewFocus();
    return m;
}

// The hook's owner: each key read at a step's wait writes the moment down; `stopAfter` ends the
// run at that many.
struct Recorder {
    std::vector<Shown> moments;
    std::size_t stopAfter = 0;
    long every = 1;  // only every so many key reads are written down
    long reads = 0;
};

ConsoleVerdict record(void* owner, int key) {
    Recorder& r = *static_cast<Recorder*>(owner);
    // Keys read while running, which cost the fill that reads them its 100 ms: no moments.
    if (key == 'z' || key == 'g') return ConsoleVerdict::ignored;
    if (++r.reads % r.every != 0) return ConsoleVerdict::ignored;
    r.moments.push_back(momentNow());
    return r.moments.size() == r.stopAfter ? ConsoleVerdict::endRun : ConsoleVerdict::ignored;
}

// One key a millisecond, each a step in step mode.
std::string keysEveryMs(long count) {
    std::string script;
    for (long i = 0; i < count; ++i) script += std::to_string(i + 1) + ":x ";
    return script;
}

class StepBack : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { codeViewConfigure(true, true); }
    void TearDown() override {
        replayForget();
        paceSetConsole(ConsoleHook{});
        paceConfigure(normalSpeed, false);
        composerClose(programComposer());
        codeViewConfigure(false, false);
    }
    // A run from the start, its moments recorded at its key reads.
    static void run(Recorder& recorder, const std::string& keys, bool stepMode, bool race, int w = width,
                    int h = height) {
        LaidOutScreen screen(w, h, keys);
        composerOpen(programComposer(), w, h, headlessLayout(w, h, false));
        paceSetConsole(ConsoleHook{record, nullptr, &recorder});
        paceConfigure(normalSpeed, stepMode);
        runChosenFills(false, race, 0);
        composerClose(programComposer());
    }
};

TEST_P(StepBack, EveryMomentReplayedIsTheMomentReachedForward) {
    const bool race = GetParam();
    Recorder forward;
    run(forward, keysEveryMs(1200), true, race);
    ASSERT_GT(forward.moments.size(), 1000u);
    for (std::size_t n = 1; n <= forward.moments.size(); ++n) {
        Recorder back;
        back.stopAfter = 1;
        replayBegin(Moment{0, 0, static_cast<long>(n)}, false, true);
        run(back, "1:x", false, race);
        ASSERT_EQ(back.moments.size(), 1u) << "moment " << n;
        ASSERT_TRUE(back.moments[0] == forward.moments[n - 1]) << "moment " << n << (race ? " of the race" : "");
    }
}

// At 1920x1080 (59292 steps), every 4999th moment.
TEST_P(StepBack, SampledMomentsOfALargeRunReplayedAreThoseReachedForward) {
    const bool race = GetParam();
    constexpr long every = 4999;
    Recorder forward;
    forward.every = every;
    run(forward, keysEveryMs(60000), true, race, 1920, 1080);
    ASSERT_GE(forward.moments.size(), 11u);
    for (std::size_t i = 0; i < forward.moments.size(); ++i) {
        const long n = every * static_cast<long>(i + 1);
        Recorder back;
        back.stopAfter = 1;
        replayBegin(Moment{0, 0, n}, false, true);
        run(back, "1:x", false, race, 1920, 1080);
        ASSERT_EQ(back.moments.size(), 1u) << "moment " << n;
        ASSERT_TRUE(back.moments[0] == forward.moments[i]) << "moment " << n << (race ? " of the race" : "");
    }
}

// The holds' owner: each step's key awaited writes down the moment held, as a replay's target
// names it (the page's link, --at), and what it shows; a key ends the run once `stopAfter`
// holds are written down.
struct Holds {
    std::vector<Moment> at;
    std::vector<Shown> shown;
    std::size_t stopAfter = 0;
};

void noteHeld(void* owner) {
    Holds& h = *static_cast<Holds*>(owner);
    h.at.push_back(momentHeld());
    h.shown.push_back(momentNow());
}

ConsoleVerdict stepOrStop(void* owner, int) {
    const Holds& h = *static_cast<Holds*>(owner);
    return h.at.size() == h.stopAfter ? ConsoleVerdict::endRun : ConsoleVerdict::ignored;
}

void runHolds(Holds& holds, const std::string& keys, bool stepMode, bool race) {
    LaidOutScreen screen(width, height, keys);
    composerOpen(programComposer(), width, height, headlessLayout(width, height, false));
    paceSetConsole(ConsoleHook{stepOrStop, nullptr, &holds, noteHeld});
    paceConfigure(normalSpeed, stepMode);
    runChosenFills(false, race, 0);
    composerClose(programComposer());
}

::testing::AssertionResult sameMoment(const Moment& a, const Moment& b) {
    if (a.panel == b.panel && a.step == b.step) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.panel << ":" << a.step << " against " << b.panel << ":" << b.step;
}

// Every 37th hold of a run stepped forward (and its last): the run replayed to the moment held
// there holds once, at that moment, showing what the step forward showed.
TEST_P(StepBack, TheMomentHeldAtAStepsKeyIsWhereItsReplayHolds) {
    const bool race = GetParam();
    Holds forward;
    runHolds(forward, keysEveryMs(1200), true, race);
    ASSERT_GT(forward.at.size(), 1000u);
    std::vector<std::size_t> sampled;
    for (std::size_t n = 0; n < forward.at.size(); n += 37) sampled.push_back(n);
    sampled.push_back(forward.at.size() - 1);
    for (const std::size_t n : sampled) {
        Holds back;
        back.stopAfter = 1;
        replayBegin(forward.at[n], false, true);
        runHolds(back, "1:x", false, race);
        ASSERT_EQ(back.at.size(), 1u) << "hold " << n;
        EXPECT_TRUE(sameMoment(back.at[0], forward.at[n])) << "hold " << n;
        ASSERT_TRUE(back.shown[0] == forward.shown[n]) << "hold " << n << (race ? " of the race" : "");
    }
}

// The console's moment of what was shown: the steps taken, every panel's, but those of the fills
// under way that are held in their step until their turn comes, as the console counts it.
long momentOf(const Shown& m) {
    long taken = 0, underWay = 0;
    for (const PanelCounts& p : m.panels) {
        taken += p.steps;
        if (p.steps > 0 && p.state != FillState::done) ++underWay;
    }
    return taken - (underWay > 1 ? underWay - 1 : 0);
}

// A run that runs on (keys read while running, each one's 100 ms the reading fill's alone) until
// `stepsFrom` ms, or taken step by step from the start, a step a millisecond ('x') from then on,
// with other keys at some milliseconds in between. Running, a "s" stops it a while before the
// steps begin, so that every fill waits in step mode before the first step's key.
struct KeysBetween {
    const char* name;
    long stepsFrom;
    std::vector<std::pair<long, const char*>> keys;
};
std::string stepsWith(long count, const KeysBetween& between) {
    std::string script;
    for (long ms = 1; ms <= count; ++ms) {
        const char* key = ms >= between.stepsFrom ? "x" : nullptr;
        for (const auto& [at, other] : between.keys)
            if (at == ms) key = other;
        if (key) script += std::to_string(ms) + ":" + key + " ";
    }
    return script;
}
const KeysBetween keysBetween[] = {
    // The speed changed in step mode: the steps after it are paced at another speed.
    {"SpeedChangedStepping", 1, {{150, "+"}, {151, "+"}, {400, "-"}, {700, "-"}, {701, "-"}, {702, "-"}}},
    // Keys read while running, the speed changed running, then steps.
    {"KeysReadRunning", 300, {{20, "z"}, {50, "z"}, {80, "+"}, {110, "z"}, {130, "-"}, {150, "z"}, {250, "s"}}},
    {"Both", 200, {{30, "z"}, {60, "-"}, {90, "z"}, {150, "s"}, {400, "+"}, {401, "+"}, {800, "-"}}},
};

// In a race the fills' turns follow their clocks, and the keys above move them: a moment
// replayed is still the one reached forward, with its turns in the order they were taken.
TEST_P(StepBack, EveryMomentReplayedAfterKeysMidRunIsTheMomentReachedForward) {
    const bool race = GetParam();
    for (const KeysBetween& keys : keysBetween) {
        Recorder forward;
        run(forward, stepsWith(1500, keys), keys.stepsFrom == 1, race);
        ASSERT_GT(forward.moments.size(), 500u) << keys.name;
        long last = 0;
        for (const Shown& shown : forward.moments) {
            const long n = momentOf(shown);
            ASSERT_GT(n, last) << keys.name;
            last = n;
            Recorder back;
            back.stopAfter = 1;
            replayBegin(Moment{0, 0, n}, false, false);  // another pass of the same run
            run(back, "1:x", false, race);
            ASSERT_EQ(back.moments.size(), 1u) << keys.name << " moment " << n;
            ASSERT_TRUE(back.moments[0] == shown) << keys.name << " moment " << n << (race ? " of the race" : "");
        }
    }
}

// At 1920x1080, keys read and the speed changed while running, then every 4999th step.
TEST_P(StepBack, SampledMomentsOfALargeRunAfterKeysMidRunAreThoseReachedForward) {
    const bool race = GetParam();
    const KeysBetween keys{"Large", 400, {{20, "z"}, {60, "+"}, {100, "z"}, {150, "-"}, {200, "z"}, {300, "s"}}};
    Recorder forward;
    forward.every = 4999;
    run(forward, stepsWith(61000, keys), false, race, 1920, 1080);
    ASSERT_GE(forward.moments.size(), 11u);
    for (const Shown& shown : forward.moments) {
        const long n = momentOf(shown);
        Recorder back;
        back.stopAfter = 1;
        replayBegin(Moment{0, 0, n}, false, false);
        run(back, "1:x", false, race, 1920, 1080);
        ASSERT_EQ(back.moments.size(), 1u) << "moment " << n;
        ASSERT_TRUE(back.moments[0] == shown) << "moment " << n << (race ? " of the race" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(InTurnAndRaced, StepBack, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Race" : "InTurn"; });

// A panel's step is the moment that fill takes it, whatever the others did before.
struct PanelStep {
    int panel;
    long step;
};
const PanelStep panelSteps[] = {{1, 0}, {1, 345}, {2, 0}, {2, 100}, {3, 399}, {4, 0}, {4, 14}};

TEST(StepBackAt, APanelsStepIsTheMomentThatFillTakesIt) {
    for (const bool race : {false, true})
        for (const PanelStep& at : panelSteps) {
            Recorder back;
            back.stopAfter = 1;
            replayBegin(Moment{at.panel, at.step, 0}, false, true);
            {
                LaidOutScreen screen(width, height, "1:x");
                paceSetConsole(ConsoleHook{record, nullptr, &back});
                paceConfigure(normalSpeed, false);
                runChosenFills(false, race, 0);
            }
            paceSetConsole(ConsoleHook{});
            replayForget();
            ASSERT_EQ(back.moments.size(), 1u);
            const PanelCounts& p = back.moments[0].panels.at(static_cast<std::size_t>(at.panel - 1));
            EXPECT_EQ(p.steps, at.step + 1) << "panel " << at.panel << " step " << at.step << " race " << race;
            EXPECT_EQ(p.state, FillState::running);
            if (race) continue;
            for (int before = 1; before < at.panel; ++before) {
                EXPECT_EQ(back.moments[0].panels.at(static_cast<std::size_t>(before - 1)).state, FillState::done);
            }
        }
    paceConfigure(normalSpeed, false);
}

// Beyond the last step: held where that fill ends, the panel done, the next not begun.
TEST(StepBackAt, AStepBeyondTheFillsLastHoldsTheRunWhereItEnds) {
    Recorder held;
    held.stopAfter = 1;
    replayBegin(Moment{2, 1000000, 0}, false, true);
    {
        LaidOutScreen screen(width, height, "1:x");
        paceSetConsole(ConsoleHook{record, nullptr, &held});
        paceConfigure(normalSpeed, false);
        runChosenFills(false, false, 0);
    }
    paceSetConsole(ConsoleHook{});
    replayForget();
    paceConfigure(normalSpeed, false);
    ASSERT_EQ(held.moments.size(), 1u);
    EXPECT_EQ(held.moments[0].panels[1].state, FillState::done);
    EXPECT_EQ(held.moments[0].panels[1].steps, 353);
    EXPECT_EQ(held.moments[0].panels[2].state, FillState::waiting);
}

// Held where panel 2's fill ends (353 steps, 0 to 352), the moment is its step 353, one beyond
// its last, whose replay holds there again; a step's hold after it names its own step.
TEST(StepBackAt, HeldWhereAFillEndsTheMomentIsTheStepAfterItsLast) {
    Holds atEnd;
    atEnd.stopAfter = 1;
    replayBegin(Moment{2, 1000000, 0}, false, true);
    runHolds(atEnd, "1:x", false, false);
    ASSERT_EQ(atEnd.at.size(), 1u);
    EXPECT_TRUE(sameMoment(atEnd.at[0], Moment{2, 353, 0}));
    Holds again;
    again.stopAfter = 1;
    replayBegin(atEnd.at[0], false, true);
    runHolds(again, "1:x", false, false);
    ASSERT_EQ(again.at.size(), 1u);
    EXPECT_TRUE(sameMoment(again.at[0], Moment{2, 353, 0}));
    EXPECT_TRUE(again.shown[0] == atEnd.shown[0]);
    Holds next;
    next.stopAfter = 1;
    replayBegin(Moment{3, 5, 0}, false, true);
    runHolds(next, "1:x", false, false);
    ASSERT_EQ(next.at.size(), 1u);
    EXPECT_TRUE(sameMoment(next.at[0], Moment{3, 5, 0}));
    replayForget();
    paceSetConsole(ConsoleHook{});
    paceConfigure(normalSpeed, false);
}

std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The rows without their time: a replayed step takes no time.
std::vector<std::string> untimed(std::vector<std::string> lines) {
    for (std::string& line : lines) line = line.substr(0, line.rfind(','));
    return lines;
}

// A run stopped at a moment, replayed to an earlier one, then run to its end: each row once, in
// the order of a run straight through.
TEST(StepBackTrace, AReplayWritesOnlyTheRowsNotWrittenYet) {
    const std::string straight = fillfixture::tracePathFor("straight"), back = fillfixture::tracePathFor("back");
    {
        LaidOutScreen screen(width, height);
        paceConfigure(maxSpeed, false);
        ASSERT_EQ(traceOpen(straight), "");
        runChosenFills(true, false, 0);
        traceClose();
    }
    {
        Recorder stopped;
        stopped.stopAfter = 1;
        LaidOutScreen screen(width, height, "1:x");
        ASSERT_EQ(traceOpen(back), "");
        paceSetConsole(ConsoleHook{record, nullptr, &stopped});
        paceConfigure(maxSpeed, false);
        replayBegin(Moment{2, 200, 0}, false, true);
        EXPECT_FALSE(runChosenFills(true, false, 0));  // stopped at panel 2's step 200
        redrawScreen();
        replayBegin(Moment{1, 10, 0}, false, false);
        stopped.moments.clear();
        EXPECT_FALSE(runChosenFills(true, false, 0));  // back to panel 1's step 10
        redrawScreen();
        paceSetConsole(ConsoleHook{});
        replayBegin(Moment{}, true, false);
        EXPECT_TRUE(runChosenFills(true, false, 0));  // then on to the end
        traceClose();
        replayForget();
    }
    paceConfigure(normalSpeed, false);
    EXPECT_EQ(untimed(linesOf(back)), untimed(linesOf(straight)));
    std::remove(straight.c_str());
    std::remove(back.c_str());
}

// The console's keys: opened at panel 2's step 100 (--at), two steps back, Left, Home, then
// End; the trace holds the run's rows once with one header, and the run ended as a whole run.
TEST(StepBackConsole, BackHomeAndEndKeepTheRunsTraceItsOwn) {
    const std::string straight = fillfixture::tracePathFor("console-straight");
    const std::string keyed = fillfixture::tracePathFor("console-keyed");
    {
        LaidOutScreen screen(width, height);
        paceConfigure(normalSpeed, false);
        ASSERT_EQ(traceOpen(straight), "");
        runChosenFills(true, false, 0);
        traceClose();
    }
    configureHeadless(width, height, "1:b 2:b 3:left 4:home 5:end 6:q");
    ASSERT_EQ(traceOpen(keyed), "");
    paceConfigure(normalSpeed, false);
    replayBegin(Moment{2, 100, 0}, false, true);
    runConsole(true, false);
    replayForget();
    paceConfigure(normalSpeed, false);
    EXPECT_EQ(untimed(linesOf(keyed)), untimed(linesOf(straight)));
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(progressOfPanel(p).status.state, FillState::done) << "panel " << p;
    std::remove(straight.c_str());
    std::remove(keyed.c_str());
}

}  // namespace
