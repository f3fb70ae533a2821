// held_time_test.cpp - the time keys hold a fill is counted apart from the fill's own time: a
// pause, a step key, a key's read, a race's space that holds all four. The fill's own time is
// the same with and without them, on the virtual clock; the held time is what they added.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <sstream>

#include "app_screen.h"
#include "demo.h"
#include "fill_fixture.h"
#include "pixel_access.h"
#include "progress.h"
#include "race.h"
#include "run_program.h"

namespace {

using namespace fillfixture;

// ---- one fill, in-process ----

struct HeldCase {
    const char* what;
    const char* keys;
    int speed;
    bool stepMode;
    std::uint64_t heldUs;   // what the keys held the fill
    std::uint64_t pacedUs;  // the fill's time in pace, the held time included
};
void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.what; }

class HeldTime : public FillTest, public ::testing::WithParamInterface<HeldCase> {
protected:
    void TearDown() override {
        paceConfigure(normalSpeed, false);
        FillTest::TearDown();
    }
};

// The recursive fill of a 3x3 hole: nine steps of 15 ms (3.75 ms at speed 4), 135 ms of its own.
std::uint64_t ownOfNine(int speed) { return speed == normalSpeed ? 135000 : 33750; }

TEST_P(HeldTime, KeysAddHeldTimeAndLeaveTheFillsOwnTime) {
    const HeldCase& c = GetParam();
    open(c.keys);
    paceConfigure(c.speed, c.stepMode);
    drawHole(3, 3);
    progressStartRun();
    progressBeginPanel(1);
    fillRecursive(1, 1);
    progressEndPanel();
    const FillProgress& p = progressOfPanel(1);
    EXPECT_EQ(progressOwnUs(1), ownOfNine(c.speed)) << "the fill's own time is that of its steps";
    EXPECT_EQ(progressHeldUs(1), c.heldUs);
    EXPECT_EQ(progressPacedUs(1), c.pacedUs) << "the paced time keeps the held time, as before";
    EXPECT_DOUBLE_EQ(p.status.ownMs, static_cast<double>(ownOfNine(c.speed)) / 1000.0) << "the strip's time";
    EXPECT_DOUBLE_EQ(p.status.heldMs, static_cast<double>(c.heldUs) / 1000.0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HeldTime,
    ::testing::Values(HeldCase{"no key", "", normalSpeed, false, 0, 135000},
                      // The space is read after the second wait (30 ms), costs 100 ms, holds until 1000 ms,
                      // and the letter costs 100 ms.
                      HeldCase{"a pause", "20:space 1000:a", normalSpeed, false, 100000 + 870000 + 100000, 1205000},
                      HeldCase{"a key read", "20:a", normalSpeed, false, 100000, 235000},
                      HeldCase{"two pauses", "20:space 500:a 700:space 900:b", normalSpeed, false,
                               (100 + 370 + 100) * 1000 + (100 + 95 + 100) * 1000, 1000000},
                      // At speed 4 a key's read costs 25 ms: read after the second wait (7.5 ms), held to 1000.
                      HeldCase{"a pause at speed 4", "5:space 1000:a", 2, false, 25000 + 967500 + 25000, 1051250},
                      // Each key takes a step in place of its wait: the first two steps are the keys', held
                      // until 500 and 1000 ms; "g" at 2000 ms goes on with the third step's wait.
                      HeldCase{"step mode", "500:a 1000:b 2000:g", normalSpeed, true, 2000000, 2105000},
                      // "g" at 600 ms goes on with the second step's wait, in which the space comes: held from
                      // 715 ms (after its read) to 2000 ms.
                      HeldCase{"step mode, then a pause", "500:a 600:g 610:space 2000:b", normalSpeed, true,
                               500000 + 100000 + 100000 + 1285000 + 100000, 2205000}),
    [](const auto& p) {
        std::string name = p.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// ---- the four fills, in turn and as a race, in-process ----

struct FourFillsCase {
    const char* what;
    const char* keys;
    bool race, stepMode;
};
void PrintTo(const FourFillsCase& c, std::ostream* out) { *out << c.what; }

class HeldTimeOfFourFills : public ::testing::TestWithParam<FourFillsCase> {};

// At 320x200 the four fills' own times are 5190, 5295, 6000 and 1125 ms, in turn or as a race,
// whatever held them: a pause, step mode all through or for a few keys and then "g" (in a race
// the scheduler waits no time for a step in step mode, and "g" leaves it in the middle of the
// others' steps).
TEST_P(HeldTimeOfFourFills, EachFillsOwnTimeIsThatOfItsStepsPaced) {
    const FourFillsCase& c = GetParam();
    LaidOutScreen screen(320, 200, c.keys);
    paceConfigure(normalSpeed, c.stepMode);
    progressStartRun();
    if (c.race) raceFills(false);
    else runFills(false);
    const std::uint64_t own[] = {5190000, 5295000, 6000000, 1125000};
    std::uint64_t held = 0;
    for (int panel = 1; panel <= 4; ++panel) {
        EXPECT_EQ(progressOwnUs(panel), own[panel - 1]) << "panel " << panel;
        held += progressHeldUs(panel);
    }
    // Without a script the virtual clock's keys come at once: step mode all through holds nothing.
    EXPECT_EQ(held > 0, *c.keys != '\0') << "keys hold the fills they come in";
    paceConfigure(normalSpeed, false);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, HeldTimeOfFourFills,
    ::testing::Values(FourFillsCase{"in turn", "", false, false}, FourFillsCase{"a race", "", true, false},
                      FourFillsCase{"in turn, a pause", "1000:space 61000:a", false, false},
                      FourFillsCase{"a race, a pause", "1000:space 61000:a", true, false},
                      FourFillsCase{"in turn, step mode all through", "", false, true},
                      FourFillsCase{"a race, step mode all through", "", true, true},
                      FourFillsCase{"in turn, three steps by key", "1000:a 2000:b 3000:g", false, true},
                      FourFillsCase{"a race, three steps by key, then a pause",
                                    "1000:a 2000:b 3000:g 4000:space 5000:c", true, true},
                      FourFillsCase{"in turn, a key read and a pause", "100:x 7000:space 8000:y", false, false}),
    [](const auto& p) {
        std::string name = p.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// ---- whole runs of the program ----

std::string scratch(const std::string& tag) {
    return ::testing::TempDir() + "festo_held_" + std::to_string(::getpid()) + "_" + tag;
}

struct PanelTimes {
    std::string timeMs, heldMs;  // as the stats write them
};

// festo --headless --size 320x200 --stats CSV ARGS...: each panel's time_ms and held_ms.
std::map<int, PanelTimes> statsOf(std::vector<std::string> args) {
    const std::string stats = scratch("stats.csv");
    args.insert(args.begin(), {FESTO_BINARY, "--headless", "--size", "320x200", "--stats", stats});
    const ProgramExit exit = runProgram(args, "/dev/null", "/dev/null", std::chrono::seconds(120));
    EXPECT_EQ(exit.exitCode, 0);
    std::istringstream lines(readWholeFile(stats));
    std::remove(stats.c_str());
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "panel,fill,steps,pixels,spans,fillable_reads,plots,peak_waiting,time_ms,stack_per_level,held_ms")
        << "held_ms is the last column; the others keep their places";
    std::map<int, PanelTimes> panels;
    while (std::getline(lines, line)) {
        const std::vector<std::string> f = splitCsv(line);
        if (f.size() == 11) panels[std::stoi(f[0])] = {f[8], f[10]};
    }
    return panels;
}

long long us(const std::string& ms) { return std::llround(std::stod(ms) * 1000.0); }

struct WholeRunCase {
    const char* what;
    std::vector<std::string> args;
    std::array<bool, 4> held;  // which panels the keys held
};

// At 320x200 the fills run 0-5190 ms, to 10485, to 16485 and to 17610 ms; a pause of a minute
// in each, a race's space, a key's read, the console's space: time_ms less held_ms is the
// time_ms of the same run without keys, panel by panel, and only the panels held have any.
TEST(HeldTimeOfRuns, TimeLessHeldIsTheRunsTimeWithoutTheKeys) {
    const std::map<int, PanelTimes> plain = statsOf({});
    const std::map<int, PanelTimes> plainRace = statsOf({"--race"});
    ASSERT_EQ(plain.size(), 4u);
    const WholeRunCase cases[] = {
        {"a pause in the recursive fill", {"--keys", "1000:space 61000:a"}, {true, false, false, false}},
        {"a pause in the queue fill", {"--keys", "6000:space 66000:a"}, {false, true, false, false}},
        {"a pause in the stack fill", {"--keys", "11000:space 71000:a"}, {false, false, true, false}},
        {"a pause in the span fill", {"--keys", "17000:space 77000:a"}, {false, false, false, true}},
        {"a key read", {"--keys", "7000:a"}, {false, true, false, false}},
        {"the console's space",
         {"--interactive", "--keys", "12000:space 40000:space 300000:q"},
         {false, false, true, false}},
        {"a race's space holds all four", {"--race", "--keys", "500:space 60500:a"}, {true, true, true, true}},
        {"a race's space after the span fill", {"--race", "--keys", "2000:space 62000:a"}, {true, true, true, false}},
    };
    for (const WholeRunCase& c : cases) {
        const bool race = std::find(c.args.begin(), c.args.end(), "--race") != c.args.end();
        const std::map<int, PanelTimes> run = statsOf(c.args);
        ASSERT_EQ(run.size(), 4u) << c.what;
        for (int panel = 1; panel <= 4; ++panel) {
            const PanelTimes& t = run.at(panel);
            const PanelTimes& without = (race ? plainRace : plain).at(panel);
            EXPECT_EQ(us(t.timeMs) - us(t.heldMs), us(without.timeMs)) << c.what << ", panel " << panel;
            EXPECT_EQ(us(t.heldMs) > 0, c.held.at(static_cast<std::size_t>(panel - 1)))
                << c.what << ", panel " << panel << ": held " << t.heldMs;
            EXPECT_EQ(without.heldMs, "0");
        }
    }
}

}  // namespace
