// Run until: each event stops the run, paused, exactly at its moment; an event that never comes
// lets the run end as usual; bad values are refused before anything is drawn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "fill_fixture.h"
#include "fills.h"
#include "layout.h"
#include "options.h"
#include "png_image.h"
#include "progress.h"
#include "run_program.h"
#include "scene.h"
#include "until.h"

namespace {

using fillfixture::readTrace;
using fillfixture::TraceRow;

std::string tempPath(const std::string& tag) {
    return ::testing::TempDir() + "festo_until_" + std::to_string(::getpid()) + "_" + tag;
}

ParseOutcome parse(const std::vector<std::string>& args, Options& options) {
    std::vector<const char*> argv{"festo"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return parseOptions(static_cast<int>(argv.size()), argv.data(), options);
}

TEST(UntilParse, EachEventAndItsValues) {
    const struct {
        std::string text;
        UntilKind kind;
        int panel;
        long step;
        int x, y;
    } cases[] = {
        {"step:1:0", UntilKind::step, 1, 0, 0, 0},     {"step:4:123456", UntilKind::step, 4, 123456, 0, 0},
        {"pixel:0,0", UntilKind::pixel, 0, 0, 0, 0},   {"pixel:150,100", UntilKind::pixel, 0, 0, 150, 100},
        {"peak:3", UntilKind::peak, 3, 0, 0, 0},       {"next", UntilKind::next, 0, 0, 0, 0},
        {"overstep", UntilKind::overstep, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        UntilEvent event;
        EXPECT_EQ(untilParse(c.text, event), "") << c.text;
        EXPECT_EQ(event.kind, c.kind) << c.text;
        EXPECT_EQ(event.at.panel, c.panel) << c.text;
        EXPECT_EQ(event.at.step, c.step) << c.text;
        EXPECT_EQ(event.x, c.x) << c.text;
        EXPECT_EQ(event.y, c.y) << c.text;
        EXPECT_EQ(event.text, c.text);
    }
}

// The moment's own reading, which a moment given elsewhere names with its own option.
TEST(UntilParse, MomentNamesTheValueItRefuses) {
    Moment m;
    EXPECT_EQ(momentParse("2:17", m, "--at "), "");
    EXPECT_EQ(m.panel, 2);
    EXPECT_EQ(m.step, 17);
    EXPECT_EQ(momentParse("2", m, "--at "),
              "--at 2: expected PANEL:STEP, a panel 1 to 4 and a step from 0, e.g. 2:100");
    EXPECT_EQ(momentParse("5:1", m, "--at "), "--at 5:1: the panel must be 1 to 4");
    // A step too large to store is beyond every fill's last: no mistake, the most there can be.
    EXPECT_EQ(momentParse("2:99999999999999999999", m, "--at "), "");
    EXPECT_EQ(m.step, std::numeric_limits<long>::max());
}

// Each refusal: exit code 2 and one line, as the other options' mistakes.
TEST(UntilOptions, MistakesGiveOneLineAndExitCode2) {
    const std::string steps = ": expected PANEL:STEP, a panel 1 to 4 and a step from 0, e.g. 2:100";
    const std::string pixels = ": expected pixel:X,Y in the scene's own coordinates (as --start), e.g. pixel:100,80";
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--until", "later"}, "--until later: expected step:PANEL:STEP, pixel:X,Y, peak:PANEL, next or overstep"},
        {{"--until", ""}, "--until : expected step:PANEL:STEP, pixel:X,Y, peak:PANEL, next or overstep"},
        {{"--until", "Next"}, "--until Next: expected step:PANEL:STEP, pixel:X,Y, peak:PANEL, next or overstep"},
        {{"--until", "step:5:1"}, "--until step:5:1: the panel must be 1 to 4"},
        {{"--until", "step:0:1"}, "--until step:0:1: the panel must be 1 to 4"},
        {{"--until", "step:2"}, "--until step:2" + steps},
        {{"--until", "step:2:"}, "--until step:2:" + steps},
        {{"--until", "step:2:-1"}, "--until step:2:-1" + steps},
        {{"--until", "step:2:+1"}, "--until step:2:+1" + steps},
        {{"--until", "step:2:1x"}, "--until step:2:1x" + steps},
        {{"--until", "pixel:1"}, "--until pixel:1" + pixels},
        {{"--until", "pixel:1,"}, "--until pixel:1," + pixels},
        {{"--until", "pixel:-1,4"}, "--until pixel:-1,4" + pixels},
        {{"--until", "pixel:1,2,3"}, "--until pixel:1,2,3" + pixels},
        {{"--until", "pixel:600,10"},
         "--until pixel:600,10: outside the scene at 640x480, x must be 2 to 304 and y 2 to 213"},
        {{"--until", "peak:0"}, "--until peak:0: the panel must be 1 to 4"},
        {{"--until", "peak:"}, "--until peak:: the panel must be 1 to 4"},
        {{"--until", "peak:12"}, "--until peak:12: the panel must be 1 to 4"},
        {{"--until", "next", "--race"}, "--until next: with --race every fill begins at once, so no fill is next"},
        {{"--until"}, "--until: 1 required EVENT missing"},
    };
    for (const auto& c : cases) {
        Options o;
        const ParseOutcome r = parse(c.args, o);
        EXPECT_FALSE(r.run) << c.args[1];
        EXPECT_EQ(r.exitCode, 2) << c.args[1];
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.output, "");
    }
}

// The whole program refuses them before anything is drawn: no screenshot, one line.
TEST(UntilOptions, RefusedBeforeAnythingIsDrawn) {
    for (const std::string event : {"step:9:1", "pixel:x,y", "peak:7", "soon"}) {
        const std::string shot = tempPath("refused.png"), err = tempPath("refused.err");
        std::remove(shot.c_str());
        const ProgramExit exit = runProgram({FESTO_BINARY, "--headless", "--screenshot", shot, "--until", event},
                                            "/dev/null", err, std::chrono::seconds(20));
        EXPECT_EQ(exit.exitCode, 2) << event;
        const std::string text = readWholeFile(err);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_TRUE(text.starts_with("festo: --until " + event)) << text;
        EXPECT_NE(::access(shot.c_str(), F_OK), 0) << event;
        std::remove(err.c_str());
    }
}

// One headless run at speed 1, broken by a key long after the pause began: its trace and its
// screenshot are those of the moment it paused at.
struct Broken {
    std::vector<TraceRow> rows;
    std::vector<std::string> lines;
    PngRgba shot;
    int exitCode = -1;
};

Broken runBroken(std::vector<std::string> extra, const std::string& breakAt, const std::string& tag) {
    const std::string trace = tempPath(tag + ".csv"), shot = tempPath(tag + ".png"), err = tempPath(tag + ".err");
    std::vector<std::string> args{FESTO_BINARY,   "--headless", "--trace", trace,
                                  "--screenshot", shot,         "--keys",  breakAt + ":break"};
    args.insert(args.end(), extra.begin(), extra.end());
    Broken b;
    b.exitCode = runProgram(args, "/dev/null", err, std::chrono::seconds(60)).exitCode;
    b.rows = readTrace(trace);
    const std::string text = readWholeFile(trace);
    for (std::size_t at = text.find('\n'); at != std::string::npos && at + 1 < text.size();) {
        const std::size_t end = text.find('\n', at + 1);
        b.lines.push_back(text.substr(at + 1, end - at - 1));
        at = end;
    }
    EXPECT_EQ(pngRead(shot, b.shot), "") << tag;
    for (const std::string& f : {trace, shot, err}) std::remove(f.c_str());
    return b;
}

// The expected moment of an event, found in a whole run's trace: the index of the row at which
// the event comes; the run stops once that row's step is complete.
using Oracle = std::size_t (*)(const std::vector<TraceRow>& rows);

std::size_t firstOf(const std::vector<TraceRow>& rows, int panel, long step) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].panel == panel && rows[i].step == step) return i;
    return rows.size();
}

// The first row of a panel at which its trace's depth column reaches the panel's largest.
std::size_t peakRow(const std::vector<TraceRow>& rows, int panel) {
    long most = -1;
    for (const TraceRow& r : rows)
        if (r.panel == panel) most = std::max(most, r.depth);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].panel == panel && rows[i].depth == most) return i;
    return rows.size();
}

// The last row of the steps up to `step` of a panel: a container fill's step may paint nothing.
std::size_t stepEnd(const std::vector<TraceRow>& rows, int panel, long step) {
    std::size_t last = rows.size();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].panel < panel || (rows[i].panel == panel && rows[i].step <= step)) last = i;
    return last;
}

// The last row of a panel.
std::size_t lastOf(const std::vector<TraceRow>& rows, int panel) {
    std::size_t last = rows.size();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].panel == panel) last = i;
    return last;
}

// The first row whose paint covers (x, y) of its panel: a pixel, or a span's band.
std::size_t coveringRow(const std::vector<TraceRow>& rows, const std::vector<std::pair<int, int>>& inPanel) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TraceRow& r = rows[i];
        const auto [x, y] = inPanel[static_cast<std::size_t>(r.panel)];
        if (r.span ? (x >= r.x - 1 && x <= r.x + 1 && y >= r.top && y <= r.bottom) : (x == r.x && y == r.y)) return i;
    }
    return rows.size();
}

struct EventCase {
    std::string name;
    std::vector<std::string> args;
    std::size_t (*expected)(const std::vector<TraceRow>& whole, const std::vector<std::pair<int, int>>& pixel);
};

// Where --start 150,100 puts the point in each panel: the pixel event's point there.
std::vector<std::pair<int, int>> pointInPanels(const std::string& point) {
    const Broken started = runBroken({"--speed", "max", "--start", point}, "999999999", "start");
    std::vector<std::pair<int, int>> at(5, {-1, -1});
    for (int panel = 1; panel <= 4; ++panel) {
        const std::size_t first = firstOf(started.rows, panel, 0);
        if (first < started.rows.size())
            at[static_cast<std::size_t>(panel)] = {started.rows[first].x, started.rows[first].y};
    }
    return at;
}

// Every event over every fill it can name: the run stops exactly where the whole run's trace says
// the event came, with the trace holding the rows up to the end of that step and the screen that
// of a run broken at that moment.
TEST(UntilRuns, EachEventStopsWhereItComes) {
    const Broken whole = runBroken({}, "999999999", "whole");
    ASSERT_EQ(whole.exitCode, 255);
    ASSERT_FALSE(whole.rows.empty());
    const std::vector<std::pair<int, int>> pixel = pointInPanels("150,100");
    const std::vector<EventCase> cases = {
        {"step 1:0", {"--until", "step:1:0"}, [](const auto& w, const auto&) { return stepEnd(w, 1, 0); }},
        {"step 1:500", {"--until", "step:1:500"}, [](const auto& w, const auto&) { return stepEnd(w, 1, 500); }},
        {"step 2:100", {"--until", "step:2:100"}, [](const auto& w, const auto&) { return stepEnd(w, 2, 100); }},
        {"step 3:1500 (paints nothing)",
         {"--until", "step:3:1500"},
         [](const auto& w, const auto&) { return stepEnd(w, 3, 1500); }},
        {"step 3:615", {"--until", "step:3:615"}, [](const auto& w, const auto&) { return stepEnd(w, 3, 615); }},
        {"step 4:10", {"--until", "step:4:10"}, [](const auto& w, const auto&) { return stepEnd(w, 4, 10); }},
        {"peak 1", {"--until", "peak:1"}, [](const auto& w, const auto&) { return peakRow(w, 1); }},
        {"peak 2", {"--until", "peak:2"}, [](const auto& w, const auto&) { return peakRow(w, 2); }},
        {"peak 3", {"--until", "peak:3"}, [](const auto& w, const auto&) { return peakRow(w, 3); }},
        {"peak 4", {"--until", "peak:4"}, [](const auto& w, const auto&) { return peakRow(w, 4); }},
        {"next", {"--until", "next"}, [](const auto& w, const auto&) { return firstOf(w, 2, 0); }},
        {"pixel", {"--until", "pixel:150,100"}, [](const auto& w, const auto& p) { return coveringRow(w, p); }},
        // Beyond the fill's last step: where it ends, before the next fill begins.
        {"beyond 2", {"--until", "step:2:999999"}, [](const auto& w, const auto&) { return lastOf(w, 2); }},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t at = c.expected(whole.rows, pixel);
        ASSERT_LT(at, whole.rows.size());
        // The rows up to the end of that step.
        std::size_t end = at;
        while (end + 1 < whole.rows.size() && whole.rows[end + 1].panel == whole.rows[at].panel &&
               whole.rows[end + 1].step == whole.rows[at].step)
            ++end;
        const Broken stopped = runBroken(c.args, "999999999", "stopped");
        EXPECT_EQ(stopped.exitCode, 255);
        ASSERT_EQ(stopped.lines.size(), end + 1);
        EXPECT_TRUE(std::equal(stopped.lines.begin(), stopped.lines.end(), whole.lines.begin()));
        // A run without --until, broken during the wait after that step, shows the same screen.
        const std::string during = std::to_string(whole.rows[end].timeMs + 1);
        const Broken cut = runBroken({}, during, "cut");
        ASSERT_EQ(cut.lines.size(), end + 1) << "broken at " << during;
        EXPECT_TRUE(cut.shot.pixels == stopped.shot.pixels);
    }
}

// In a race the run stops at that panel's step while the others are under way: the trace is the
// whole race's up to the panel's last row of the step.
TEST(UntilRuns, ARaceStopsAtThatPanelsStep) {
    const Broken whole = runBroken({"--race"}, "999999999", "race");
    for (const auto& [panel, step] : {std::pair{3, 615L}, std::pair{4, 20L}, std::pair{1, 900L}}) {
        std::size_t last = 0;  // in a race the other panels' rows come between
        for (std::size_t i = 0; i < whole.rows.size(); ++i)
            if (whole.rows[i].panel == panel && whole.rows[i].step <= step) last = i;
        ASSERT_GT(last, 0U);
        const Broken stopped = runBroken(
            {"--race", "--until", "step:" + std::to_string(panel) + ":" + std::to_string(step)}, "999999999", "raced");
        ASSERT_EQ(stopped.lines.size(), last + 1) << panel << ":" << step;
        EXPECT_TRUE(std::equal(stopped.lines.begin(), stopped.lines.end(), whole.lines.begin()));
        EXPECT_EQ(stopped.rows.back().panel, panel);
    }
}

// A point that no fill paints (outside the figure) never comes: the run ends as usual, every
// row written, and the end's key is the one that breaks.
TEST(UntilRuns, AnEventThatNeverComesLetsTheRunEnd) {
    const Broken whole = runBroken({"--speed", "max"}, "999999999", "whole");
    for (const std::string event : {"pixel:5,5", "overstep"}) {
        const Broken run = runBroken({"--speed", "max", "--until", event}, "999999999", "never");
        EXPECT_EQ(run.lines, whole.lines) << event;
        EXPECT_TRUE(run.shot.pixels == whole.shot.pixels) << event;
    }
}

// With --step, step mode begins at the event: the steps before it take no key.
TEST(UntilRuns, StepModeBeginsThere) {
    const Broken run = runBroken({"--step", "--until", "step:1:40"}, "999999999", "stepping");
    ASSERT_FALSE(run.rows.empty());
    EXPECT_EQ(run.rows.back().panel, 1);
    EXPECT_EQ(run.rows.back().step, 40);
}

// In step mode a left click on a pixel runs on until a fill paints it, then steps again: the
// panel's own key script clicks a pixel of panel 1 some steps away from the seed, and the run is
// broken long after by the next key, which the steps wait for.
TEST(UntilRuns, AClickInStepModeRunsUntilThatPixelIsPainted) {
    const std::array<Panel, 5> table = panelTableFor(639, 479, fontBlankHeight);
    const Broken whole = runBroken({}, "999999999", "whole");
    const TraceRow target = whole.rows.at(whole.rows.size() / 8);  // a pixel of panel 1, far on
    ASSERT_EQ(target.panel, 1);
    const std::string click = std::to_string(table[1].x1 + target.x) + "," + std::to_string(table[1].y1 + target.y);
    for (const bool console : {false, true}) {
        // A click from before the step waited (here at 0 ms, as the run begins) is not read.
        std::vector<std::string> early{"--step"};
        if (console) early.push_back("--interactive");
        const Broken before = runBroken(early, "0:click1@" + click + " 999999999", "early");
        ASSERT_FALSE(before.rows.empty()) << console;
        EXPECT_EQ(before.rows.back().step, 0) << console;
        std::vector<std::string> args{"--step"};
        if (console) args.push_back("--interactive");
        const Broken run = runBroken(args, "1:click1@" + click + " 999999999", "click");
        ASSERT_FALSE(run.rows.empty()) << console;
        EXPECT_EQ(run.rows.back().panel, 1) << console;
        EXPECT_EQ(run.rows.back().step, target.step) << console;
    }
}

// The console's x: from the middle of the first fill, the run goes on to the next fill's first
// step and pauses there; q leaves.
TEST(UntilRuns, ConsoleXRunsToTheNextFill) {
    const std::string trace = tempPath("console.csv");
    const ProgramExit exit = runProgram(
        {FESTO_BINARY, "--headless", "--interactive", "--trace", trace, "--keys", "300:space 400:x 999999999:q"},
        "/dev/null", "/dev/null", std::chrono::seconds(60));
    EXPECT_EQ(exit.exitCode, 0);
    const std::vector<TraceRow> rows = readTrace(trace);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().panel, 2);
    EXPECT_EQ(rows.back().step, 0);
    std::remove(trace.c_str());
}

// The span fill's step across a wall: a wall column of `width` at `column` splits a hole; the
// span fill, seeded left of it, starts at column 2, so its spans stand at 2, 5, 8, 11, ... A wall
// that lies wholly between two of them is crossed (the band covers it), one on a span's column is
// not. The oracle is the fill's own result: whether it painted beyond the wall.
class Overstep : public fillfixture::FillTest {};

TEST_F(Overstep, ComesExactlyWhenTheSpanFillCrossesAWall) {
    const struct {
        int column, width;
        bool crossed;
    } cases[] = {
        {9, 1, true},   {10, 1, true}, {11, 1, false}, {9, 2, true},   {10, 2, false},
        {11, 2, false}, {9, 3, false}, {10, 3, false}, {11, 3, false}, {12, 1, true},
    };
    constexpr int holeWidth = 24, holeHeight = 9;
    for (const auto& c : cases) {
        SCOPED_TRACE("wall at " + std::to_string(c.column) + ", " + std::to_string(c.width) + " wide");
        open();
        fillfixture::drawHole(holeWidth, holeHeight);
        for (int x = c.column; x < c.column + c.width; ++x)
            for (int y = 0; y < holeHeight; ++y) putpixel(x, y, fillfixture::wallColour);
        const int beyond = c.column + c.width;
        struct Seen {
            bool reached = false;
            int paintedBeyond = 0, columnsBeyond = 0;
        };
        static Seen seen;
        static int beyondColumn;
        seen = Seen{};
        beyondColumn = beyond;
        untilSetHooks(UntilHooks{[](const UntilEvent&, bool, long) {
                                     seen.reached = true;
                                     for (int x = beyondColumn; x < holeWidth; ++x) {
                                         bool any = false;
                                         for (int y = 0; y < holeHeight; ++y)
                                             if (getpixel(x, y) == static_cast<unsigned>(fillfixture::wallColour))
                                                 any = true, ++seen.paintedBeyond;
                                         seen.columnsBeyond += any ? 1 : 0;
                                     }
                                 },
                                 nullptr});
        UntilEvent event;
        event.kind = UntilKind::overstep;
        untilArm(event);
        progressBeginPanel(4);
        untilPanelBegins(4, 0, 0, fillSpans, 2, 4);
        fillSpans(2, 4);
        untilFillEnds();
        progressEndPanel();
        untilArm(UntilEvent{});
        untilSetHooks(UntilHooks{});
        bool painted = false;
        for (int x = beyond; x < holeWidth; ++x)
            if (getpixel(x, 4) == static_cast<unsigned>(fillfixture::wallColour)) painted = true;
        EXPECT_EQ(painted, c.crossed);
        EXPECT_EQ(seen.reached, c.crossed);
        // At the stop, beyond the wall only the span just drawn across it: one band.
        if (c.crossed) {
            EXPECT_GT(seen.paintedBeyond, 0);
            EXPECT_LE(seen.columnsBeyond, 3);
        }
    }
}

}  // namespace
