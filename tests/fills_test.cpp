// The four fills on small scenes with known answers: painting order, nesting depth or points
// waiting, waits, isFillable calls, and the pixels painted.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "fill_fixture.h"

namespace {

using namespace fillfixture;

// The pixel fills on a hole of 3 x 3 seeded in its middle: the order worked out by hand.
struct WorkedExample {
    std::vector<Xy> order;
    std::vector<long> steps;  // pace calls made before each paint
    long waitingOrDepthMax;
};
const std::map<std::string, WorkedExample> holeOf3x3 = {
    // Depth first: each pixel one level deeper than the one before.
    {"fillRecursive",
     {{{1, 1}, {0, 1}, {0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}}, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 9}},
    // Breadth first: the seed, its four neighbours after the first wait, then the corners.
    {"fillByQueue",
     {{{1, 1}, {0, 1}, {1, 0}, {2, 1}, {1, 2}, {0, 0}, {0, 2}, {2, 0}, {2, 2}}, {0, 1, 1, 1, 1, 2, 2, 3, 4}, 5}},
    // Newest first: down is expanded next, then right, up and left.
    {"fillByStack",
     {{{1, 1}, {0, 1}, {1, 0}, {2, 1}, {1, 2}, {0, 2}, {2, 2}, {2, 0}, {0, 0}}, {0, 1, 1, 1, 1, 2, 2, 5, 7}, 5}},
};

// Each fill of the table that paints pixel by pixel.
class PixelFill : public EachFill {};
INSTANTIATE_TEST_SUITE_P(Table, PixelFill, ::testing::ValuesIn(fillsWhere(paintsPixels)), fillCaseName);
// Each fill of the table that keeps its points in a container.
class ContainerFill : public EachFill {};
INSTANTIATE_TEST_SUITE_P(Table, ContainerFill, ::testing::ValuesIn(fillsWhere(keepsAContainer)), fillCaseName);

TEST_P(PixelFill, HoleOf3x3PaintsInTheWorkedOrderWithNineWaitsAnd36Tests) {
    const auto worked = holeOf3x3.find(fillName());
    ASSERT_NE(worked, holeOf3x3.end()) << "no worked example for " << fillName();
    const WorkedExample& c = worked->second;
    drawHole(3, 3);
    const FillOutcome run = runFill(fill(), 1, 1);
    EXPECT_EQ(run.order(), c.order);
    std::vector<long> steps;
    for (const TraceRow& r : run.rows) steps.push_back(r.step);
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(run.maxDepth(), c.waitingOrDepthMax);
    EXPECT_EQ(run.steps, 9);
    EXPECT_EQ(run.elapsedMs, 9u * 15u);
    EXPECT_EQ(run.reads, 36);
    EXPECT_EQ(run.plots, 9);
    EXPECT_EQ(run.nodesAfter, 0) << "every node released when the fill returns";
    EXPECT_EQ(joined(readPicture(5, 5, -1, -1)), joined({"#####", "#####", "#####", "#####", "#####"}));
}

TEST_F(FillTest, RecursiveDepthsInTheHoleOf3x3) {
    drawHole(3, 3);
    EXPECT_EQ(runFill(fillRecursive, 1, 1).depths(), (std::vector<long>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_P(PixelFill, SinglePixelRegionCostsOnePlotOneWaitFourTests) {
    drawHole(1, 1);
    const FillOutcome run = runFill(fill(), 0, 0);
    EXPECT_EQ(run.plots, 1);
    EXPECT_EQ(run.steps, 1);
    EXPECT_EQ(run.elapsedMs, 15u);
    EXPECT_EQ(run.reads, 4);
    EXPECT_EQ(run.order(), (std::vector<Xy>{{0, 0}}));
}

TEST_F(FillTest, RecursiveSnakesThroughTheSquareOf10x10WithoutBackingUp) {
    drawHole(10, 10);
    const FillOutcome run = runFill(fillRecursive, 5, 5);
    ASSERT_EQ(run.rows.size(), 100u);
    const std::vector<Xy> order = run.order();
    const std::vector<Xy> start(order.begin(), order.begin() + 20);
    EXPECT_EQ(start, (std::vector<Xy>{{5, 5}, {4, 5}, {3, 5}, {2, 5}, {1, 5}, {0, 5}, {0, 4}, {0, 3}, {0, 2}, {0, 1},
                                      {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}}));
    for (std::size_t i = 0; i < run.rows.size(); ++i)
        ASSERT_EQ(run.rows[i].depth, static_cast<long>(i + 1))
            << "paint " << i << " at " << run.rows[i].x << "," << run.rows[i].y;
    EXPECT_EQ(order.back(), Xy(9, 8));
    EXPECT_EQ(run.elapsedMs, 1500u);
    EXPECT_EQ(run.reads, 400);
}

// A corridor one pixel wide, seeded at its left end, with n = 19 further pixels.
TEST_P(ContainerFill, RunsAlongACorridorOnePixelPerWait) {
    drawHole(20, 1);
    const FillOutcome run = runFill(fill(), 0, 0);
    std::vector<Xy> expected;
    for (int x = 0; x < 20; ++x) expected.push_back({x, 0});
    EXPECT_EQ(run.order(), expected);
    EXPECT_EQ(run.steps, 20);
    EXPECT_EQ(run.maxDepth(), 1) << "never more than one point waiting";
}

// Two holes of 3 x 3 either side of a wall one pixel thick; the seed is on the wall.
const std::vector<std::string> twoHoles = {
    "#########", "#...#...#", "#...#...#", "#...#...#", "#########",
};
bool inLeftHole(Xy p) { return p.first >= 1 && p.first <= 3; }

TEST_P(PixelFill, SeedOnAWallFillsBothHoles) {
    drawPicture(twoHoles);
    const FillOutcome run = runFill(fill(), 4, 2);
    EXPECT_EQ(run.order().front(), Xy(4, 2)) << "the seed is painted again";
    EXPECT_EQ(run.rows.size(), 19u);
    EXPECT_EQ(joined(readPicture(9, 5)), joined(std::vector<std::string>(5, "#########")));
}

TEST_P(PixelFill, SeedOnAWallFillsTheHolesInTheFillsOrder) {
    // 'L' or 'R' for each paint after the seed.
    const std::map<std::string, std::string> holesOf = {
        {"fillRecursive", "LLLLLLLLLRRRRRRRRR"},  // the left hole first, completely
        {"fillByQueue", "LRLLLRRRLLLRRRLLRR"},    // interleaved, breadth first
        {"fillByStack", "LRRRRRRRRRLLLLLLLL"},    // one pixel each, then the right hole entirely
    };
    const auto expected = holesOf.find(fillName());
    ASSERT_NE(expected, holesOf.end()) << "no worked example for " << fillName();
    drawPicture(twoHoles);
    const FillOutcome run = runFill(fill(), 4, 2);
    std::string holes;
    for (std::size_t i = 1; i < run.rows.size(); ++i) holes += inLeftHole(run.order()[i]) ? 'L' : 'R';
    EXPECT_EQ(holes, expected->second);
}

// A region cut in two by a diagonal chain of wall pixels: the fills never step diagonally.
TEST_P(PixelFill, DiagonalChainHolds) {
    const std::vector<std::string> scene = {
        "##########", "##.......#", "#.#......#", "#..#.....#", "#...#....#",
        "#....#...#", "#.....#..#", "#......#.#", "#.......##", "##########",
    };
    std::vector<std::string> expected = scene;
    for (std::string& row : expected)
        for (std::size_t x = 0; x < row.size(); ++x)
            if (row[x] == '.' && x > static_cast<std::size_t>(&row - &expected[0])) row[x] = '#';
    drawPicture(scene);
    runFill(fill(), 7, 2);
    EXPECT_EQ(joined(readPicture(10, 10)), joined(expected));
}

// Pixels of another colour inside are fillable; outside the region nothing changes, not even
// the other colour.
TEST_P(PixelFill, OtherColoursInsideArePaintedAndNothingOutsideChanges) {
    const std::vector<std::string> scene = {
        "oo.....o.", ".#####...", ".#o.o#.o.", ".#.o.#...", ".#o.o#o..", ".#####...", "o......oo",
    };
    const std::vector<std::string> expected = {
        ".........", ".#####...", ".#####...", ".#####...", ".#####...", ".#####...", ".........",
    };
    drawPicture(scene);
    runFill(fill(), 3, 3);
    EXPECT_EQ(joined(readPicture(9, 7)), joined(expected));
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 7; ++y)
            if (scene[y][x] == 'o' && expected[y][x] == '.') {
                EXPECT_EQ(getpixel(x, y), unsigned(otherColour)) << "changed " << x << "," << y;
            }
}

// The span fill's worked examples. Each span: centre column, top, bottom, depth.
struct Span {
    int x, top, bottom;
    long depth;
    bool operator==(const Span&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Span& s) {
    return out << "{x " << s.x << ", rows " << s.top << ".." << s.bottom << ", depth " << s.depth << "}";
}
std::vector<Span> spansOf(const FillOutcome& run) {
    std::vector<Span> spans;
    for (const TraceRow& r : run.rows) {
        EXPECT_TRUE(r.span);
        spans.push_back({r.x, r.top, r.bottom, r.depth});
    }
    return spans;
}

TEST_F(FillTest, SpansHoleOf3x3IsOneSpanTenTestsOneWait) {
    drawHole(3, 3);
    const FillOutcome run = runFill(fillSpans, 1, 1);
    EXPECT_EQ(spansOf(run), (std::vector<Span>{{1, 0, 2, 1}}));
    EXPECT_EQ(run.reads, 10);
    EXPECT_EQ(run.elapsedMs, 75u);
    EXPECT_EQ(run.spans, 1);
    EXPECT_EQ(run.plots, 0);
    EXPECT_EQ(joined(readPicture(3, 3)), joined({"###", "###", "###"}));
}

TEST_F(FillTest, SpansHoleOf9x3) {
    struct Case {
        int seedX;
        std::vector<Span> spans;
        std::string painted;  // row 1 of the hole afterwards
    };
    const Case cases[] = {
        {4, {{4, 0, 2, 1}, {1, 0, 2, 2}, {7, 0, 2, 2}}, "#########"},
        {3, {{3, 0, 2, 1}, {0, 0, 2, 2}, {6, 0, 2, 2}}, "########."},  // the look at 9 meets the wall
    };
    for (const Case& c : cases) {
        open();
        drawHole(9, 3);
        const FillOutcome run = runFill(fillSpans, c.seedX, 1);
        EXPECT_EQ(spansOf(run), c.spans) << "seed x " << c.seedX;
        EXPECT_EQ(joined(readPicture(9, 3)), joined({c.painted, c.painted, c.painted})) << "seed x " << c.seedX;
        EXPECT_EQ(run.elapsedMs, 3u * 75u);
    }
}

TEST_F(FillTest, SpansHoleOf60x40) {
    drawHole(60, 40);
    const FillOutcome run = runFill(fillSpans, 30, 20);
    std::vector<Span> expected{{30, 0, 39, 1}};
    for (int x = 27, depth = 2; x >= 0; x -= 3, ++depth) expected.push_back({x, 0, 39, depth});
    for (int x = 33, depth = 2; x <= 57; x += 3, ++depth) expected.push_back({x, 0, 39, depth});
    EXPECT_EQ(spansOf(run), expected);
    EXPECT_EQ(run.maxDepth(), 11);
    const std::vector<std::string> picture = readPicture(60, 40);
    for (int y = 0; y < 40; ++y) {
        EXPECT_EQ(picture[y], std::string(59, '#') + ".") << "row " << y << ": only column 59 unpainted";
    }
    // Every span of 40 rows: 41 reads in its scans and 80 looks sideways.
    EXPECT_EQ(run.reads, 20 * (41 + 80));
}

TEST_F(FillTest, SpansStepOverAWallThinnerThanTheLine) {
    struct Case {
        std::string row;  // rows 0 and 1 of the viewport from x = -3; the seed (1, 0) paints 0..2
        std::string expected;
    };
    const Case cases[] = {
        // A wall two pixels thick: the look at column 4 finds the hole beyond it; its span
        // covers 3..5, and column 6 stays unpainted.
        {"###..##...###", "#########.###"},
        // Three pixels thick: the look lands on the wall, the hole beyond stays unpainted.
        {"###..###...###", "########...###"},
    };
    for (const Case& c : cases) {
        open();
        const std::string wall(c.row.size(), '#');
        drawPicture({wall, wall, wall, c.row, c.row, wall, wall, wall}, -3, -3);
        runFill(fillSpans, 1, 0);
        const std::string rows = joined(readPicture(static_cast<int>(c.row.size()), 2, -3, 0));
        EXPECT_EQ(rows, joined({c.expected, c.expected})) << c.row;
    }
}

TEST_F(FillTest, SpansSeedOnAHorizontalWallCrossesIt) {
    const std::vector<std::string> scene = {
        "#########", "#########", "#########", "###...###", "###...###", "#########",
        "###...###", "###...###", "#########", "#########", "#########",
    };
    drawPicture(scene, -3, -3);
    const FillOutcome run = runFill(fillSpans, 1, 2);
    EXPECT_EQ(spansOf(run), (std::vector<Span>{{1, 0, 4, 1}}));
    EXPECT_EQ(joined(readPicture(9, 11, -3, -3)), joined(std::vector<std::string>(11, "#########")));
}

}  // namespace
