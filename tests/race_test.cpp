// race_test.cpp - --race on whole headless runs of the real program, and a race in-process.
//
// Each panel's rows in a race must be that panel's rows of the sequential run with its times
// moved to start with the race: every fill keeps its own clock, steps and counts. Keys are
// checked against a small model of the turns: every lane's next step is due at its own clock,
// the lane due first (the lower panel on a tie) steps next and takes a key waiting by the
// usual rules, and a read that waits for a key holds every lane.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <tuple>

#include "app_screen.h"
#include "fill_fixture.h"
#include "race.h"
#include "run_program.h"

namespace {

using fillfixture::readTrace;
using fillfixture::splitCsv;
using fillfixture::TraceRow;

struct ProgramRun {
    int exitCode = -1;
    std::string err;
    std::vector<TraceRow> rows;
    std::string screenshot;  // the PNG's bytes
    std::string stats;       // the --stats CSV
};

std::string scratch(const std::string& tag) {
    return ::testing::TempDir() + "festo_race_" + std::to_string(::getpid()) + "_" + tag;
}

// festo --headless --trace T --screenshot S --stats C ARGS..., at most 20 s (a run takes about a second in the sanitizer build).
ProgramRun runFesto(std::vector<std::string> args) {
    const std::string trace = scratch("t.csv"), shot = scratch("s.png"), stats = scratch("stats.csv"),
                      err = scratch("err");
    args.insert(args.begin(), {FESTO_BINARY, "--headless", "--trace", trace, "--screenshot", shot, "--stats", stats});
    const ProgramExit exit = runProgram(args, "/dev/null", err, std::chrono::seconds(20));
    if (exit.hung) ADD_FAILURE() << "festo hung";
    ProgramRun run;
    run.exitCode = exit.exitCode;
    run.err = readWholeFile(err);
    run.rows = readTrace(trace);
    run.screenshot = readWholeFile(shot);
    run.stats = readWholeFile(stats);
    for (const std::string& path : {trace, shot, stats, err}) std::remove(path.c_str());
    return run;
}

// time_ms as written ("15", "7.5", "0.234") in microseconds.
std::uint64_t timeUs(const std::string& text) {
    const std::size_t dot = text.find('.');
    std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    fraction.resize(3, '0');
    return std::stoull(text.substr(0, dot)) * 1000 + std::stoull(fraction);
}

// A row without its time, and with it in microseconds.
using Step = std::tuple<int, long, int, int, bool, int, int, long>;
Step stepOf(const TraceRow& r) { return {r.panel, r.step, r.x, r.y, r.span, r.top, r.bottom, r.depth}; }
using TimedStep = std::pair<Step, std::uint64_t>;

// Each panel's rows, times counted from that panel's first row.
std::map<int, std::vector<TimedStep>> panelsFromTheirStart(const std::vector<TraceRow>& rows) {
    std::map<int, std::vector<TimedStep>> panels;
    std::map<int, std::uint64_t> start;
    for (const TraceRow& r : rows) {
        const std::uint64_t us = timeUs(r.time);
        if (start.count(r.panel) == 0) start[r.panel] = us;
        panels[r.panel].emplace_back(stepOf(r), us - start[r.panel]);
    }
    return panels;
}

bool inTimeOrder(const std::vector<TraceRow>& rows) {
    return std::is_sorted(rows.begin(), rows.end(),
                          [](const TraceRow& a, const TraceRow& b) { return timeUs(a.time) < timeUs(b.time); });
}

struct Solo {
    const char* size;
    const char* scene;
    const char* speed;
};
void PrintTo(const Solo& c, std::ostream* out) { *out << c.size << " " << c.scene << " at " << c.speed; }

class RaceAgainstSolo : public ::testing::TestWithParam<Solo> {};

TEST_P(RaceAgainstSolo, EachPanelStepsAsItsFillAloneAndTheScreenEndsTheSame) {
    const Solo& c = GetParam();
    const std::vector<std::string> args{"--size", c.size, "--scene", c.scene, "--speed", c.speed};
    std::vector<std::string> raceArgs = args;
    raceArgs.emplace_back("--race");
    const ProgramRun sequential = runFesto(args), race = runFesto(raceArgs);
    ASSERT_EQ(sequential.exitCode, 0) << sequential.err;
    ASSERT_EQ(race.exitCode, 0) << race.err;
    ASSERT_EQ(race.rows.size(), sequential.rows.size());
    const auto solo = panelsFromTheirStart(sequential.rows), raced = panelsFromTheirStart(race.rows);
    ASSERT_EQ(raced.size(), 4u);
    for (int panel = 1; panel <= 4; ++panel)
        EXPECT_TRUE(raced.at(panel) == solo.at(panel)) << "panel " << panel << "'s rows";
    EXPECT_TRUE(inTimeOrder(race.rows));
    // All four start together: the first four rows are the four seeds, at the race's start.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(race.rows[i].panel, static_cast<int>(i + 1));
        EXPECT_EQ(race.rows[i].time, race.rows[0].time);
    }
    EXPECT_TRUE(race.screenshot == sequential.screenshot) << "the final screen";
    EXPECT_FALSE(race.screenshot.empty());
    EXPECT_EQ(race.stats, sequential.stats) << "each panel's numbers are those of its fill alone";
}

INSTANTIATE_TEST_SUITE_P(Races, RaceAgainstSolo,
                         ::testing::Values(Solo{"320x200", "figure", "1"}, Solo{"640x480", "maze", "2"},
                                           Solo{"640x480", "figure", "1/2"}, Solo{"800x600", "dots", "1"},
                                           Solo{"400x300", "serpentine", "2"}));

// At 64 the waits leave fractions of a microsecond, carried to the next wait. Each racing fill
// carries its own, so the paints after its k-th wait come k waits of its own after the start,
// to the microsecond, exactly as when that fill runs alone.
TEST(RaceClock, AtSpeed64EveryFillCarriesItsOwnFractions) {
    const ProgramRun race = runFesto({"--size", "320x200", "--speed", "64", "--race"});
    ASSERT_EQ(race.exitCode, 0) << race.err;
    ASSERT_FALSE(race.rows.empty());
    for (const TraceRow& r : race.rows) {
        const std::uint64_t waitUs = r.panel == 4 ? 75000 : 15000;
        ASSERT_EQ(timeUs(r.time), static_cast<std::uint64_t>(r.step) * waitUs / 64)
            << "panel " << r.panel << " step " << r.step;
    }
}

// ---- Keys in a race, against a model of the turns (320x200, speed 1, keys before 1 s, while
// every fill still runs) ------------------------------------------------------------------

constexpr std::uint64_t keyReadUs = 100000;
std::uint64_t waitUsOfPanel(int panel) { return panel == 4 ? 75000 : 15000; }

// Who reads each key (all of them letters, or a space with the key that ends its pause): the
// lane whose step comes first at or after the key's time, the lower panel on a tie.
struct Taken {
    int panel;
    std::uint64_t atUs;  // the due time of the step that reads it
};
std::vector<Taken> whoTakes(const std::vector<std::uint64_t>& keyTimesUs) {
    std::array<std::uint64_t, 5> due{};
    for (int p = 1; p <= 4; ++p) due[p] = waitUsOfPanel(p);
    std::vector<Taken> taken;
    for (const std::uint64_t key : keyTimesUs) {
        for (;;) {
            int next = 1;
            for (int p = 2; p <= 4; ++p)
                if (due[p] < due[next]) next = p;
            if (due[next] >= key) {
                taken.push_back({next, due[next]});
                due[next] += keyReadUs + waitUsOfPanel(next);
                break;
            }
            due[next] += waitUsOfPanel(next);
        }
    }
    return taken;
}

ProgramRun raceWith(const std::string& keys, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--size", "320x200", "--race"};
    if (!keys.empty()) args.insert(args.end(), {"--keys", keys});
    args.insert(args.end(), more.begin(), more.end());
    return runFesto(args);
}

// The rows of `plain` with every time moved by shift(row, its time in us).
template <typename Shift>
std::vector<TimedStep> shifted(const std::vector<TraceRow>& plain, Shift shift) {
    std::vector<TimedStep> rows;
    for (const TraceRow& r : plain) {
        const std::uint64_t us = timeUs(r.time);
        rows.emplace_back(stepOf(r), us + shift(r, us));
    }
    return rows;
}
std::vector<TimedStep> timed(const std::vector<TraceRow>& rows) {
    return shifted(rows, [](const TraceRow&, std::uint64_t) { return std::uint64_t{0}; });
}
// In time order, the lower panel first on a tie: the order in which a race writes its rows.
std::vector<TimedStep> inRaceOrder(std::vector<TimedStep> rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const TimedStep& a, const TimedStep& b) {
        return std::tie(a.second, std::get<0>(a.first)) < std::tie(b.second, std::get<0>(b.first));
    });
    return rows;
}

TEST(RaceKeys, ALetterIsTakenByTheLaneThatStepsNextAndDelaysOnlyIt) {
    const ProgramRun plain = raceWith("");
    ASSERT_EQ(plain.exitCode, 0);
    struct Case {
        const char* keys;
        std::vector<std::uint64_t> timesUs;
        std::vector<int> takers;  // what the model must say, so the cases show what they mean to
    };
    const std::vector<Case> cases{
        {"100:a", {100000}, {1}},
        {"100:a 110:b", {100000, 110000}, {1, 2}},                   // lane 1 is busy with a's 100 ms
        {"600:a 600:b 600:c", {600000, 600000, 600000}, {1, 2, 3}},  // three keys wait: one a lane
        // Lanes 1 to 3 step at 105 ms and lane 4 at 150 ms before any of them again.
        {"100:a 101:b 102:c 103:d", {100000, 101000, 102000, 103000}, {1, 2, 3, 4}},
        {"140:x", {140000}, {1}},  // lanes 1 to 4 all due at 150: the lowest panel
    };
    for (const Case& c : cases) {
        const std::vector<Taken> taken = whoTakes(c.timesUs);
        std::vector<int> takers;
        for (const Taken& t : taken) takers.push_back(t.panel);
        ASSERT_EQ(takers, c.takers) << c.keys;
        const ProgramRun run = raceWith(c.keys);
        EXPECT_EQ(run.exitCode, 0) << c.keys;
        // Each key costs the lane that took it 100 ms from that step on; the others lose nothing.
        const auto expected = inRaceOrder(shifted(plain.rows, [&](const TraceRow& r, std::uint64_t us) {
            std::uint64_t shift = 0;
            for (const Taken& t : taken)
                if (t.panel == r.panel && us + shift >= t.atUs && us > 0) shift += keyReadUs;
            return shift;
        }));
        EXPECT_TRUE(timed(run.rows) == expected) << c.keys;
        EXPECT_TRUE(run.screenshot == plain.screenshot) << c.keys;
    }
}

TEST(RaceKeys, ASpacePausesEveryLane) {
    const ProgramRun plain = raceWith("");
    struct Case {
        const char* keys;
        std::uint64_t spaceUs, resumeUs;
    };
    for (const Case& c : {Case{"100:space 600:b", 100000, 600000}, Case{"2000:space 2300:z", 2000000, 2300000}}) {
        const Taken space = whoTakes({c.spaceUs}).front();
        const std::uint64_t pauseStarts = space.atUs + keyReadUs;  // after the space's own 100 ms
        const std::uint64_t held = c.resumeUs - pauseStarts;
        const ProgramRun run = raceWith(c.keys);
        EXPECT_EQ(run.exitCode, 0) << c.keys;
        const auto expected = inRaceOrder(shifted(plain.rows, [&](const TraceRow& r, std::uint64_t us) {
            // The lane that paused: the space, the wait for the next key, that key's 100 ms.
            if (r.panel == space.panel) return us >= space.atUs && us > 0 ? keyReadUs + held + keyReadUs : 0;
            // The others: held from the moment the pause began.
            const bool after = us > pauseStarts || (us == pauseStarts && r.panel > space.panel);
            return after ? held : std::uint64_t{0};
        }));
        EXPECT_TRUE(timed(run.rows) == expected) << c.keys;
        EXPECT_TRUE(run.screenshot == plain.screenshot) << c.keys;
    }
}

TEST(RaceKeys, StepModeTakesTheLanesInRaceOrderOneKeyEach) {
    const ProgramRun plain = raceWith("");
    // Three steps by key (lanes 1, 2 and 3 due at 15 ms), then "g": paced again from 30 ms on.
    const ProgramRun run = raceWith("10:a 20:b 30:g", {"--step"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(run.rows.size(), plain.rows.size());
    for (std::size_t i = 0; i < run.rows.size(); ++i) {
        const TraceRow &r = run.rows[i], &p = plain.rows[i];
        ASSERT_EQ(stepOf(r), stepOf(p)) << "row " << i << ": the same order as at the normal pace";
        std::uint64_t expected = timeUs(p.time) + 15000;  // the g came 15 ms after lane 3's due time
        if (p.step == 0) expected = 0;
        if (p.step == 1 && r.panel < 4) expected = 10000u * static_cast<unsigned>(r.panel);
        EXPECT_EQ(timeUs(r.time), expected) << "row " << i << " (panel " << r.panel << " step " << r.step << ")";
    }
}

// Panel p after a break read at `atUs` with every lane still running: its steps begun, and
// the stats CSV row's steps, pixels, spans and plots agree with its rows in the trace.
TEST(RaceKeys, ABreakEndsTheRaceWith255AndTheTraceAndStatsAreCompleteUpToIt) {
    const ProgramRun plain = raceWith("");
    const ProgramRun run = raceWith("500:break");
    EXPECT_EQ(run.exitCode, 255);
    const Taken reader = whoTakes({500000}).front();
    std::vector<TimedStep> before;
    for (const TimedStep& row : timed(plain.rows))
        if (row.second < reader.atUs) before.push_back(row);
    EXPECT_TRUE(timed(run.rows) == before) << "every row before the step that read the break";
    std::stringstream stats(run.stats);
    std::string line;
    std::getline(stats, line);
    for (int panel = 1; panel <= 4; ++panel) {
        ASSERT_TRUE(std::getline(stats, line));
        const std::vector<std::string> f = splitCsv(line);
        ASSERT_EQ(f.size(), 11u) << line;
        EXPECT_EQ(f[10], "0") << "nothing held the lanes: " << line;
        const std::uint64_t wait = waitUsOfPanel(panel);
        EXPECT_EQ(std::stol(f[2]), static_cast<long>((reader.atUs + wait - 1) / wait)) << "steps begun: " << line;
        long pixelRows = 0, spanRows = 0;
        for (const TraceRow& r : run.rows)
            if (r.panel == panel) ++(r.span ? spanRows : pixelRows);
        EXPECT_EQ(std::stol(f[4]), spanRows) << line;
        EXPECT_EQ(std::stol(f[6]), pixelRows) << line;
        EXPECT_EQ(f[8], std::to_string(reader.atUs / 1000)) << "every lane waits in its step: " << line;
    }
}

TEST(RaceEnds, ExhaustedNodeMemoryEndsTheRaceWith203AtTheContainer) {
    const std::vector<TimedStep> plain = timed(raceWith("").rows);
    for (const char* n : {"0", "7", "150", "401"}) {
        const ProgramRun run = raceWith("", {"--fail-node-after", n});
        EXPECT_EQ(run.exitCode, 203) << n;
        const std::string last = run.err.substr(run.err.rfind("Runtime error"));
        EXPECT_TRUE(last == "Runtime error 203 at queueAdd\n" || last == "Runtime error 203 at stackPush\n" ||
                    last == "Runtime error 203 at stackFull\n")
            << n << ": " << last;
        ASSERT_LE(run.rows.size(), plain.size());
        EXPECT_TRUE(timed(run.rows) ==
                    std::vector<TimedStep>(plain.begin(), plain.begin() + static_cast<long>(run.rows.size())))
            << n << ": the rows up to the failure";
    }
}

// In-process: an open region in panel 1 nests too deep inside its fiber, while the other lanes
// wait in theirs; the run ends as in the sequential run.
using RaceEndsDeathTest = ::testing::Test;
TEST_F(RaceEndsDeathTest, AnOpenRegionEndsTheRaceWith202) {
    EXPECT_EXIT(
        {
            LaidOutScreen screen(320, 200);
            activatePanel(panels[1]);
            // Panel 1 all open: the fill reaches its viewport's edges and goes on beyond them.
            const Panel& p = panels[1];
            for (int y = 0; y <= p.y2 - p.y1; ++y)
                for (int x = 0; x <= p.x2 - p.x1; ++x) putpixel(x, y, 0);
            raceFills(false);
        },
        ::testing::ExitedWithCode(202), "Runtime error 202 at fillRecursive\n");
}

}  // namespace
