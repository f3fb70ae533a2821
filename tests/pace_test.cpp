// Pixel access and pacing: plot, isFillable, drawColumn, and pace with scripted keys on the
// headless back end's virtual clock.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "fill_fixture.h"
#include "keyboard.h"
#include "progress.h"

namespace {

using namespace fillfixture;

struct KeyCase {
    const char* keys;
    std::vector<std::uint64_t> clockAfterEachPace;  // virtual ms, from 0
    bool keyWaitingAfter;
};

std::ostream& operator<<(std::ostream& out, const KeyCase& c) { return out << '"' << c.keys << '"'; }

class PaceKeys : public FillTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PaceKeys, WaitsAndConsumesKeysAsScripted) {
    const KeyCase& c = GetParam();
    open(c.keys);
    ASSERT_EQ(clockMs(), 0u);
    std::vector<std::uint64_t> clocks;
    for (std::size_t i = 0; i < c.clockAfterEachPace.size(); ++i) {
        pace(15);
        clocks.push_back(clockMs());
    }
    EXPECT_EQ(clocks, c.clockAfterEachPace);
    EXPECT_EQ(keyPressed(), c.keyWaitingAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Pace, PaceKeys,
    ::testing::Values(
        // No key waiting: the wait alone, no key read; a key pressed later waits for a later step.
        KeyCase{"", {15, 30}, false}, KeyCase{"100:a", {15, 30}, false}, KeyCase{"20:a", {15, 130}, false},
        // A key that falls due as a wait ends is read by that step; a millisecond later, by the next.
        KeyCase{"15:a", {115}, false}, KeyCase{"16:a", {15, 130}, false}, KeyCase{"30:a", {15, 130}, false},
        // A letter is read and costs 100 ms more; two letters are taken by two steps.
        KeyCase{"0:a", {115}, false}, KeyCase{"0:a 0:b", {115}, true}, KeyCase{"0:a 0:b", {115, 230}, false},
        // A space pauses until the next key that is not a space, which is consumed too.
        KeyCase{"0:space 1000:b", {1100, 1115}, false}, KeyCase{"0:space 0:space 1000:b", {1100}, false},
        KeyCase{"0:space 300:space 1000:b", {1100}, false}, KeyCase{"0:space 1000:b 1000:c", {1100, 1215}, false},
        // A key without a character: 0 ends the first step, the second code the next one.
        KeyCase{"0:left", {115}, true}, KeyCase{"0:left", {115, 230}, false}, KeyCase{"0:space 1000:f1", {1100}, true},
        KeyCase{"0:space 1000:f1", {1100, 1215}, false},
        // "+" and "-" end the key handling like any other key; after its 100 ms, "+" doubles
        // the speed, so the next step waits 7.5 ms and reads "-" in 50 ms (172.5).
        KeyCase{"0:plus 0:minus", {115, 172}, false}, KeyCase{"0:space 500:plus", {600}, false}));

TEST_F(FillTest, PlusAndMinusNudgePaceDelayWhichEveryCallSetsAnew) {
    struct Case {
        const char* keys;
        std::uint16_t ms;
        std::int16_t expected;
    };
    const Case cases[] = {
        {"", 15, 15},
        {"0:a", 15, 15},
        {"0:plus", 15, 14},
        {"0:minus", 15, 16},
        {"0:plus", 2, 1},
        {"0:plus", 1, 1},
        {"0:minus", 75, 76},
        {"0:space 0:plus", 15, 14},  // the "+" that ends a pause counts
        {"0:plus 0:plus", 15, 14},   // one key per call
    };
    for (const Case& c : cases) {
        open(c.keys);
        paceDelay = -7;
        pace(c.ms);
        EXPECT_EQ(paceDelay, c.expected) << '"' << c.keys << "\" pace(" << c.ms << ")";
    }
    open("0:plus");
    pace(15);
    const std::uint64_t before = clockMs();
    pace(15);
    EXPECT_EQ(paceDelay, 15) << "no lasting effect on paceDelay";
    EXPECT_EQ(clockUs() - before * 1000, 7500u) << "the speed, doubled by the \"+\", halves the wait";
}

using PaceDeathTest = FillTest;

TEST_F(PaceDeathTest, BreakEndsTheRunWith255AtTheNextKeyRead) {
    for (const char* keys : {"0:break", "0:a 0:break", "0:space 500:break"}) {
        open(keys);
        EXPECT_EXIT(
            {
                pace(15);
                pace(15);
            },
            ::testing::ExitedWithCode(255), "")
            << keys;
    }
    open("0:break");
    EXPECT_TRUE(keyPressed()) << "a break request is waiting at once";
}

TEST_F(FillTest, IsFillableComparesTheReportedColourWithFillColour) {
    struct Case {
        int pixel;
        std::uint16_t fill;
        bool fillable;
    };
    const Case cases[] = {
        {2, 2, false}, {0, 2, true},  {4, 2, true},
        {15, 2, true}, {0, 0, false}, {2, 258, true},  // compared as reported, 0 to 255, with all 16 bits of fillColour
    };
    for (const Case& c : cases) {
        putpixel(10, 10, c.pixel);
        fillColour = c.fill;
        const long before = pixelCounts().reads;
        EXPECT_EQ(isFillable(10, 10), c.fillable) << "pixel " << c.pixel << ", fillColour " << c.fill;
        EXPECT_EQ(pixelCounts().reads, before + 1);
    }
}

TEST_F(FillTest, PlotPaintsOnePixelInFillColourInsideTheViewport) {
    putpixel(5, 5, 4);
    plot(5, 5);
    plot(6, 5);
    plot(6, 5);   // already in fillColour: no change
    plot(-1, 0);  // left of the viewport: clipped
    std::set<Xy> painted;
    for (int y = -5; y < 20; ++y)
        for (int x = -5; x < 20; ++x)
            if (getpixel(x, y) == unsigned(wallColour)) painted.insert({x, y});
    EXPECT_EQ(painted, (std::set<Xy>{{5, 5}, {6, 5}}));
}

TEST_F(FillTest, DrawColumnCoversThreeColumnsFromTopToBottom) {
    drawColumn(10, 3, 10, 6);
    EXPECT_EQ(joined(readPicture(5, 9, 8, 1)),
              joined({".....", ".....", ".###.", ".###.", ".###.", ".###.", ".....", ".....", "....."}));
}

// A step that only waits takes pace's short path inline; a step whose counts are wanted at every
// step (here the waiting series) takes the whole one. Both leave the same record behind: the
// trace (painting order, steps, depths, times), the counts, the clock and the paced time.
class PlainSteps : public EachFill {};

TEST_P(PlainSteps, KeepTheRecordThatTheWholeStepKeeps) {
    struct Record {
        FillOutcome outcome;
        std::uint64_t pacedUs = 0;
        std::int16_t delay = 0;
        bool plain = false;
    };
    auto runWith = [&](bool everyStep) {
        open();
        drawHole(40, 30);
        progressRecordWaiting(everyStep);
        Record r;
        r.plain = fillRun().timer.plain;
        const std::uint64_t pacedBefore = progressPacedUs(0);
        r.outcome = runFill(fill(), 20, 15);
        r.pacedUs = progressPacedUs(0) - pacedBefore;
        r.delay = paceDelay;
        progressRecordWaiting(false);
        return r;
    };
    const Record plain = runWith(false), whole = runWith(true);
    ASSERT_TRUE(plain.plain) << "the plain run's steps take the short path";
    ASSERT_FALSE(whole.plain);
    EXPECT_GT(plain.outcome.steps, 10);
    EXPECT_EQ(plain.outcome.steps, whole.outcome.steps);
    EXPECT_EQ(plain.outcome.plots, whole.outcome.plots);
    EXPECT_EQ(plain.outcome.reads, whole.outcome.reads);
    EXPECT_EQ(plain.outcome.spans, whole.outcome.spans);
    EXPECT_EQ(plain.outcome.elapsedMs, whole.outcome.elapsedMs);
    EXPECT_EQ(plain.pacedUs, whole.pacedUs);
    EXPECT_EQ(plain.pacedUs, plain.outcome.elapsedMs * 1000);
    EXPECT_EQ(plain.delay, whole.delay);
    ASSERT_EQ(plain.outcome.rows.size(), whole.outcome.rows.size());
    for (std::size_t i = 0; i < plain.outcome.rows.size(); ++i) {
        const TraceRow &a = plain.outcome.rows[i], &b = whole.outcome.rows[i];
        EXPECT_EQ(std::tie(a.step, a.x, a.y, a.top, a.bottom, a.depth, a.time),
                  std::tie(b.step, b.x, b.y, b.top, b.bottom, b.depth, b.time))
            << "row " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFill, PlainSteps, ::testing::ValuesIn(fillTable), fillCaseName);

}  // namespace
