// The waiting points that the fills mark for the viewer (composer.h keeps them): in the middle
// of a fill exactly the points that wait, in the light variant of the panel's colour, and none
// once the fill has returned. The middle of a fill is seen through the platform's end hook: a
// break read at a known step ends the run, and the hook, called first, writes the marks down.
#include <gtest/gtest.h>

#include <set>

#include "composer.h"
#include "fill_fixture.h"
#include "graphics_state.h"
#include "program_end.h"
#include "progress.h"

namespace {

using namespace fillfixture;

// The marked pixels in the active viewport's coordinates, with their shown colour.
struct Marks {
    std::set<Xy> pixels;
    std::set<int> colours;
};

Marks marksNow() {
    const Composer& c = programComposer();
    ViewPortType view;
    getviewsettings(view);
    Marks m;
    const int width = c.layout.screen.w;
    for (std::size_t i = 0; i < c.markCount.size(); ++i)
        if (c.markCount[i] > 0) {
            m.pixels.insert({static_cast<int>(i) % width - view.left, static_cast<int>(i) / width - view.top});
            m.colours.insert(c.markColour[i]);
        }
    return m;
}

std::string marksPath;
// The end hook of the death tests: the marks and the waiting count as lines "x y" after a
// first line "waiting N colours C...".
std::string writeMarks() {
    const Marks m = marksNow();
    std::ofstream out(marksPath);
    out << "waiting " << fillRun().observed.now << " colours";
    for (const int c : m.colours) out << ' ' << c;
    out << '\n';
    for (const Xy& p : m.pixels) out << p.first << ' ' << p.second << '\n';
    return "";
}

struct WrittenMarks {
    long waiting = -1;
    std::string colours;
    std::set<Xy> pixels;
};

WrittenMarks readMarks() {
    WrittenMarks w;
    std::ifstream in(marksPath);
    std::string word;
    in >> word >> w.waiting >> word;
    std::getline(in, w.colours);
    int x = 0, y = 0;
    while (in >> x >> y) w.pixels.insert({x, y});
    return w;
}

class WaitingMarks : public FillTest {
protected:
    void SetUp() override {
        FillTest::SetUp();
        composerOpen(programComposer(), 640, 480, headlessLayout(640, 480, false));
        marksPath = tracePathFor("marks");
    }
    void TearDown() override {
        composerClose(programComposer());
        clearEndReports();
        std::remove(marksPath.c_str());
        FillTest::TearDown();
    }
};

TEST_F(WaitingMarks, NoMarkIsLeftWhenAFillReturns) {
    ASSERT_TRUE(viewShowsWaiting());
    for (const FillEntry& f : fillTable) {
        open();
        drawHole(20, 12);
        progressStartRun();
        progressBeginPanel(f.panel);
        ASSERT_TRUE(fillRun().waiting.marking) << f.name;
        f.fill(10, 6);
        progressEndPanel();
        EXPECT_EQ(marksNow().pixels.size(), 0u) << f.name;
        EXPECT_GT(progressOfPanel(f.panel).status.peakWaiting, 1) << f.name << ": points did wait";
    }
}

// The last step's marks, in the active viewport's coordinates.
std::vector<PixelBox> stepMarksNow() {
    ViewPortType view;
    getviewsettings(view);
    std::vector<PixelBox> boxes;
    for (const Composer::StepMark& m : programComposer().stepMarks)
        boxes.push_back({m.box.x1 - view.left, m.box.y1 - view.top, m.box.x2 - view.left, m.box.y2 - view.top});
    return boxes;
}

// In step mode each step's wait marks what that step painted (its pixels, or its band), in
// place of the step before's; "g" takes the mark away with step mode. The canvas rings it in
// light magenta; the screen holds the paint alone.
TEST_F(WaitingMarks, StepModeMarksWhatTheLastStepPainted) {
    open("0:a 0:b 0:c 0:g");
    paceConfigure(normalSpeed, true);
    progressStartRun();
    progressBeginPanel(2);
    plot(3, 4);
    pace(15);
    EXPECT_EQ(stepMarksNow(), (std::vector<PixelBox>{{3, 4, 3, 4}}));
    plot(20, 6);
    plot(21, 6);
    pace(15);
    EXPECT_EQ(stepMarksNow(), (std::vector<PixelBox>{{20, 6, 20, 6}, {21, 6, 21, 6}})) << "both, and only them";
    drawColumn(40, 10, 40, 30);
    pace(75);
    EXPECT_EQ(stepMarksNow(), (std::vector<PixelBox>{{39, 10, 41, 30}})) << "the span's band";
    Composer& composer = programComposer();
    Framebuffer& screen = graphicsState().screen;
    composeCanvas(composer, screen);
    const auto shown = [&](int x, int y) {
        return composer.canvas.at(composer.layout.screen.x + 100 + x, composer.layout.screen.y + 50 + y);
    };
    EXPECT_EQ(shown(40, 20), stepMarkColour);
    EXPECT_EQ(shown(37, 20), stepMarkColour) << "the ring, two pixels out";
    EXPECT_EQ(shown(38, 20), 0) << "the gap between the band and its ring";
    EXPECT_EQ(getpixel(40, 20), static_cast<unsigned>(wallColour)) << "the screen holds the paint";
    EXPECT_EQ(getpixel(37, 20), 0u);
    pace(15);  // "g"
    EXPECT_FALSE(paceStepMode());
    EXPECT_TRUE(stepMarksNow().empty());
    composeCanvas(composer, screen);
    EXPECT_EQ(shown(37, 20), 0) << "the ring is gone from the canvas";
    progressEndPanel();
}

// Without marks (headless, nothing composing) a step keeps nothing for them.
TEST_F(FillTest, WithoutMarksAStepKeepsNoPaint) {
    open("0:a");
    paceConfigure(normalSpeed, true);
    progressStartRun();
    progressBeginPanel(2);
    plot(3, 4);
    EXPECT_EQ(fillRun().stepPaintCount, 0);
    pace(15);
    EXPECT_TRUE(programComposer().stepMarks.empty());
    progressEndPanel();
}

using WaitingMarksDeathTest = WaitingMarks;

// Runs panel `panel`'s fill from (x, y) in a hole of holeW x holeH until the break of the key
// script ends it, and returns the marks that the end hook found.
WrittenMarks marksAtBreak(int panel, int holeW, int holeH, int x, int y) {
    drawHole(holeW, holeH);
    EXPECT_EXIT(
        {
            clearEndReports();
            addEndReport(writeMarks);
            progressStartRun();
            progressBeginPanel(panel);
            fillOfPanel(panel).fill(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
            std::exit(0);
        },
        ::testing::ExitedWithCode(255), "");
    return readMarks();
}

// The break at 100 ms is read by the seventh wait: the chain of open calls runs left from the
// seed to the wall, then one up.
TEST_F(WaitingMarksDeathTest, RecursiveFillMarksTheChainOfOpenCalls) {
    open("100:break");
    const WrittenMarks w = marksAtBreak(1, 10, 10, 5, 5);
    EXPECT_EQ(w.waiting, 7);
    EXPECT_EQ(w.pixels, (std::set<Xy>{{5, 5}, {4, 5}, {3, 5}, {2, 5}, {1, 5}, {0, 5}, {0, 4}}));
    EXPECT_EQ(w.colours, " 10") << "light green: the light variant of colour 2";
}

// The queue takes its points out in painting order: after six removals, every painted pixel
// but the first six waits.
TEST_F(WaitingMarksDeathTest, QueueFillMarksThePointsInTheQueue) {
    drawHole(10, 10);
    const FillOutcome plainRun = runFill(fillByQueue, 5, 5);  // the order, without keys
    open("100:break");
    const WrittenMarks w = marksAtBreak(2, 10, 10, 5, 5);
    std::set<Xy> expected;
    // The rows painted in the first six steps: those with at most 6 waits before them.
    for (const TraceRow& r : plainRun.rows)
        if (r.step <= 6) expected.insert({r.x, r.y});
    std::vector<Xy> order = plainRun.order();
    for (std::size_t i = 0; i < 6; ++i) expected.erase(order[i]);
    EXPECT_EQ(w.pixels, expected);
    EXPECT_EQ(w.waiting, static_cast<long>(expected.size()));
}

TEST_F(WaitingMarksDeathTest, StackFillMarksAsManyPointsAsWait) {
    open("100:break");
    const WrittenMarks w = marksAtBreak(3, 10, 10, 5, 5);
    EXPECT_GT(w.waiting, 1);
    EXPECT_EQ(static_cast<long>(w.pixels.size()), w.waiting);
}

// Spans of 40 rows at columns 30, 27, 24, ...: the third wait (at 225 ms) reads the break with
// the first three open, each marking its band of three columns.
TEST_F(WaitingMarksDeathTest, SpanFillMarksTheBandsOfTheOpenSpans) {
    open("200:break");
    const WrittenMarks w = marksAtBreak(4, 60, 40, 30, 20);
    std::set<Xy> expected;
    for (const int centre : {30, 27, 24})
        for (int x = centre - 1; x <= centre + 1; ++x)
            for (int y = 0; y < 40; ++y) expected.insert({x, y});
    EXPECT_EQ(w.waiting, 3);
    EXPECT_EQ(w.pixels, expected);
}

}  // namespace
