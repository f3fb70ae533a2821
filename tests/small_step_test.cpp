// small_step_test.cpp - small steps: the console's "i" holds a fill before each call it makes, the
// code pane lighting that call's line, in the order the fill's code runs them; the pane's list of
// the open calls and of the held points; and a fill taken in small steps paints and counts as
// one taken in whole steps.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "code_view.h"
#include "composer.h"
#include "console_keys.h"
#include "fill_fixture.h"
#include "graphics_state.h"
#include "pixel_access.h"
#include "progress.h"
#include "scheduler.h"

namespace {

using namespace fillfixture;

std::string lineText(const EmbeddedFile& file, int line) {
    std::istringstream in{std::string(file.text)};
    std::string text;
    for (int i = 0; i < line && std::getline(in, text);) ++i;
    return text;
}

// What the pane showed at one small step: the call and a part of its lit line.
struct Lit {
    std::string operation;
    std::string line;
};

// The console's hook: "x" (a key the console has no use for, handled here) writes down where
// the pane is, and holds the fill where it is.
std::vector<Lit> seen;
std::vector<std::vector<std::string>> notesSeen;
std::vector<long> depthsSeen;
ConsoleVerdict noteAtX(void*, int key) {
    if (key != 'x') return ConsoleVerdict::ignored;
    const CodeFocus f = codeViewFocus();
    seen.push_back({f.operation ? f.operation : "", f.file ? lineText(*f.file, f.callLine) : ""});
    notesSeen.push_back(f.notes);
    depthsSeen.push_back(f.depth);
    return ConsoleVerdict::handled;
}

// "x" then "i" at each of `steps` small steps, then "g": the fill runs on to its end.
std::string smallStepKeys(int steps) {
    std::string keys;
    for (int i = 0; i < steps; ++i) keys += std::to_string(2 * i + 1) + ":x " + std::to_string(2 * i + 2) + ":i ";
    return keys + std::to_string(2 * steps + 1) + ":g";
}

struct SmallSteps {
    int panel;
    int holeW, holeH, x, y;
    std::vector<Lit> lit;  // from the fill's first wait on
};

class SmallStepTest : public FillTest, public ::testing::WithParamInterface<SmallSteps> {
protected:
    void SetUp() override {
        FillTest::SetUp();
        codeViewConfigure(true, true);
        paceSetConsole(ConsoleHook{noteAtX, nullptr, nullptr});
        seen.clear();
        notesSeen.clear();
        depthsSeen.clear();
    }
    void TearDown() override {
        paceSetSmallSteps(false);
        paceConfigure(normalSpeed, false);
        paceSetConsole(ConsoleHook{});
        composerClose(programComposer());
        codeViewConfigure(false, false);
        FillTest::TearDown();
    }
    // The fill of `panel` from (x, y) in a hole, in step mode with small steps taken from the start.
    void runInSmallSteps(const SmallSteps& c, const std::string& keys) {
        composerClose(programComposer());
        open(keys);
        composerOpen(programComposer(), 640, 480, headlessLayout(640, 480, false));
        drawHole(c.holeW, c.holeH);
        paceConfigure(normalSpeed, true);
        paceSetSmallSteps(true);
        fillRun().waitPlace = SourcePlace{};  // no file known before this fill's first wait
        progressStartRun();
        progressBeginPanel(c.panel);
        fillOfPanel(c.panel).fill(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y));
        progressEndPanel();
    }
};

// Each fill from its first wait: the recursive fill tests its left neighbour, calls itself there,
// plots and waits again; the queue and the stack fill take a point out and test, plot and store
// each neighbour in turn; the span fill's level, once its span is drawn, tests left of the top
// row and calls itself there, which scans up and down before it draws.
const SmallSteps smallSteps[] = {
    {1,
     10,
     10,
     5,
     5,
     {{"pace", "pace(15);"},
      {"isFillable", "if (isFillable(nx, ny))"},
      {"descend", "descend<fillFrom>"},
      {"plot", "plot(x, y);"},
      {"pace", "pace(15);"},
      {"isFillable", "if (isFillable(nx, ny))"},
      {"descend", "descend<fillFrom>"},
      {"plot", "plot(x, y);"}}},
    {2,
     10,
     10,
     5,
     5,
     {{"pace", "pace(15);"},
      {"queueRemove", "queueRemove(queue, p);"},
      {"isFillable", "if (!isFillable(n.x, n.y))"},
      {"plot", "plot(n.x, n.y);"},
      {"queueAdd", "queueAdd(n, queue);"},
      {"isFillable", "if (!isFillable(n.x, n.y))"},
      {"plot", "plot(n.x, n.y);"},
      {"queueAdd", "queueAdd(n, queue);"},
      {"isFillable", "if (!isFillable(n.x, n.y))"},
      {"plot", "plot(n.x, n.y);"},
      {"queueAdd", "queueAdd(n, queue);"},
      {"isFillable", "if (!isFillable(n.x, n.y))"},
      {"plot", "plot(n.x, n.y);"},
      {"queueAdd", "queueAdd(n, queue);"},
      {"queueEmpty", "while (!queueEmpty(queue))"},
      {"pace", "pace(15);"},
      {"queueRemove", "queueRemove(queue, p);"}}},
    {3,
     10,
     10,
     5,
     5,
     {{"pace", "pace(15);"},
      {"stackPop", "stackPop(stack, p);"},
      {"isFillable", "if (!isFillable(n.x, n.y))"},
      {"plot", "plot(n.x, n.y);"},
      {"stackPush", "stackPush(n, stack);"},
      {"isFillable", "if (!isFillable(n.x, n.y))"},
      {"plot", "plot(n.x, n.y);"},
      {"stackPush", "stackPush(n, stack);"},
      {"isFillable", "if (!isFillable(n.x, n.y))"},
      {"plot", "plot(n.x, n.y);"},
      {"stackPush", "stackPush(n, stack);"},
      {"isFillable", "if (!isFillable(n.x, n.y))"},
      {"plot", "plot(n.x, n.y);"},
      {"stackPush", "stackPush(n, stack);"},
      {"stackEmpty", "while (!stackEmpty(stack))"},
      {"pace", "pace(15);"},
      {"stackPop", "stackPop(stack, p);"}}},
    {4,
     60,
     40,
     30,
     20,
     {{"pace", "pace(75);"},
      {"isFillable", "if (isFillable(x - lineThickness, i))"},
      {"descend", "if (isFillable(x - lineThickness, i))"},
      {"scanColumn", "scanColumn(-1, x, y, span.top);"},
      {"scanColumn", "scanColumn(+1, x, y, span.bottom);"},
      {"drawColumn", "drawColumn(x, span.top, x, span.bottom);"},
      {"pace", "pace(75);"},
      {"isFillable", "if (isFillable(x - lineThickness, i))"}}},
};

TEST_P(SmallStepTest, EachCallLightsItsLineInTheOrderItRuns) {
    const SmallSteps& c = GetParam();
    runInSmallSteps(c, smallStepKeys(static_cast<int>(c.lit.size())));
    ASSERT_EQ(seen.size(), c.lit.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].operation, c.lit[i].operation) << "small step " << i;
        EXPECT_NE(seen[i].line.find(c.lit[i].line), std::string::npos) << "small step " << i << ": " << seen[i].line;
    }
    EXPECT_FALSE(paceSmallSteps()) << "g left them";
}

INSTANTIATE_TEST_SUITE_P(Fills, SmallStepTest, ::testing::ValuesIn(smallSteps),
                         [](const ::testing::TestParamInfo<SmallSteps>& param) {
                             return std::string(fillOfPanel(param.param.panel).name);
                         });

// The pane's list while held: the recursive fill's open calls with their points and lines, the
// queue's points in the order they leave.
TEST_F(SmallStepTest, ThePaneListsTheOpenCallsAndTheHeldPoints) {
    runInSmallSteps(smallSteps[0], smallStepKeys(8));
    ASSERT_EQ(notesSeen.size(), 8u);
    // At the second level's plot: two calls open, the inner at its plot, the seed's at its call.
    const std::vector<std::string> atPlot{"open calls: 2, innermost first", " (4,5) at line 7", " (5,5) at line 10"};
    EXPECT_EQ(notesSeen[3], atPlot);
    // At the call: the calls open before it, the calling one at its line.
    const std::vector<std::string> atCall{"open calls: 1, innermost first", " (5,5) at line 10"};
    EXPECT_EQ(notesSeen[2], atCall);
    EXPECT_EQ(depthsSeen[2], 1);
    EXPECT_EQ(depthsSeen[3], 2);
    seen.clear();
    notesSeen.clear();
    paceConfigure(normalSpeed, false);
    runInSmallSteps(smallSteps[1], smallStepKeys(17));
    ASSERT_EQ(notesSeen.size(), 17u);
    const std::vector<std::string> oneIn{"holds 1 point, next out first:", " (5,5)"};
    EXPECT_EQ(notesSeen[1], oneIn) << "before it leaves";
    const std::vector<std::string> fourIn{"holds 4 points, next out first:", " (4,5) (5,4) (6,5)", " (5,6)"};
    EXPECT_EQ(notesSeen[14], fourIn);
}

// The list's rows for a few sizes: at most three of each end, and how many between.
struct NotesCase {
    int points;
    std::vector<std::string> notes;
};

class HeldNotes : public ::testing::TestWithParam<NotesCase> {};

TEST_P(HeldNotes, FirstAndLastFewAndHowMany) {
    const NotesCase& c = GetParam();
    std::vector<PointNode> nodes(static_cast<std::size_t>(c.points));
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i] = PointNode{Point{static_cast<std::int16_t>(i), 7}, i + 1 < nodes.size() ? &nodes[i + 1] : nullptr};
    PointNode* first = nodes.empty() ? nullptr : nodes.data();
    FillRun run;
    run.observed.held = &first;
    EXPECT_EQ(codeViewNotes(run, 3), c.notes);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, HeldNotes,
    ::testing::Values(
        NotesCase{0, {"holds 0 points"}}, NotesCase{2, {"holds 2 points, next out first:", " (0,7) (1,7)"}},
        NotesCase{6, {"holds 6 points, next out first:", " (0,7) (1,7) (2,7)", " (3,7) (4,7) (5,7)"}},
        NotesCase{10,
                  {"holds 10 points, next out first:", " (0,7) (1,7) (2,7)", " ... 4 more ...", " (7,7) (8,7) (9,7)"}}),
    [](const ::testing::TestParamInfo<NotesCase>& p) { return "Points" + std::to_string(p.param.points); });

TEST(OpenCallNotes, TheInnermostFewAndHowManyMore) {
    FillRun run;
    run.nesting.watched = true;
    run.nesting.depth = 5;
    run.observed.callLine = 7;
    for (int i = 0; i < 5; ++i) run.calls.push_back(OpenCall{i, 2 * i, static_cast<std::uint_least32_t>(10 + i)});
    const std::vector<std::string> notes{"open calls: 5, innermost first", " (4,8) at line 7", " (3,6) at line 13",
                                         " (2,4) at line 12", " ... and 2 more"};
    EXPECT_EQ(codeViewNotes(run, 3), notes);
}

// Small steps change nothing of what the fill does: its screen and counts are those of a fill
// taken in whole steps, each a key, and its trace's rows (small_step_test.sh) the run's own.
TEST_P(SmallStepTest, TheFillPaintsAndCountsAsInWholeSteps) {
    const SmallSteps& c = GetParam();
    runInSmallSteps(c, smallStepKeys(40));
    const std::vector<std::uint8_t> inSmallSteps = graphicsState().screen.pixels;
    const PanelStatus small = progressOfPanel(c.panel).status;
    paceSetSmallSteps(false);
    paceSetConsole(ConsoleHook{});
    composerClose(programComposer());
    open("1:g");
    composerOpen(programComposer(), 640, 480, headlessLayout(640, 480, false));
    drawHole(c.holeW, c.holeH);
    paceConfigure(normalSpeed, true);
    progressStartRun();
    progressBeginPanel(c.panel);
    fillOfPanel(c.panel).fill(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y));
    progressEndPanel();
    EXPECT_EQ(graphicsState().screen.pixels, inSmallSteps);
    const PanelStatus whole = progressOfPanel(c.panel).status;
    EXPECT_EQ(small.steps, whole.steps);
    EXPECT_EQ(small.reads, whole.reads);
    EXPECT_EQ(small.painted, whole.painted);
    EXPECT_EQ(small.peakWaiting, whole.peakWaiting);
}

// The calls told to an observer that is set in the middle of a run, headless with no viewer
// keeping marks (the pixel calls' plain path): plot and isFillable tell it from the next call on,
// each of them. It is set as the tenth point leaves the queue or the stack.
long plotsTold = 0, readsTold = 0, pointsMoved = 0;
PixelCounts countsWhenSet;
void countCall(const char* operation) {
    if (std::string_view(operation) == "plot") ++plotsTold;
    if (std::string_view(operation) == "isFillable") ++readsTold;
}
void observeAtTenthExit(Point /*p*/, bool entered) {
    if (entered || ++pointsMoved != 10) return;
    countsWhenSet = pixelCounts();
    lanesObserveCalls(countCall);
}

TEST_F(SmallStepTest, AnObserverSetDuringTheRunIsToldOfEveryPixelCall) {
    composerClose(programComposer());
    codeViewConfigure(false, false);
    paceSetConsole(ConsoleHook{});
    for (const int panel : {2, 3}) {
        open("");
        drawHole(10, 10);
        paceConfigure(normalSpeed, false);
        plotsTold = readsTold = pointsMoved = 0;
        progressStartRun();
        progressBeginPanel(panel);
        ASSERT_FALSE(fillRun().waiting.marking);
        fillRun().observed.moved = observeAtTenthExit;
        fillOfPanel(panel).fill(5, 5);
        progressEndPanel();
        const PixelCounts& end = pixelCounts();
        ASSERT_GT(countsWhenSet.steps, 0) << panel;
        ASSERT_LT(countsWhenSet.plots, end.plots) << panel;
        EXPECT_EQ(readsTold, end.reads - countsWhenSet.reads) << panel;
        EXPECT_EQ(plotsTold, end.plots - countsWhenSet.plots) << panel;
        lanesObserveCalls(nullptr);
    }
}

}  // namespace
