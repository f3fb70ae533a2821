// The graphics surface: pixels, viewport and clipping, thick lines, arcs, text, failure path.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "graph.h"
#include "screen_config.h"

namespace {

class Graph : public ::testing::Test {
protected:
    void open(int w = 640, int h = 480) {
        ScreenOptions o;
        o.width = w, o.height = h, o.backend = Backend::headless;
        ASSERT_EQ(configureScreen(o).reason, "");
        int driver = DETECT, mode = 0;
        initgraph(driver, mode, "");
        ASSERT_EQ(graphresult(), grOk);
    }
    void SetUp() override { open(); }
    void TearDown() override { closegraph(); }

    // Absolute screen pixels of a colour, read with the whole screen as viewport.
    std::set<std::pair<int, int>> pixelsOf(int colour) {
        ViewPortType saved;
        getviewsettings(saved);
        setviewport(0, 0, getmaxx(), getmaxy(), 1);
        std::set<std::pair<int, int>> found;
        for (int y = 0; y <= getmaxy(); ++y)
            for (int x = 0; x <= getmaxx(); ++x)
                if (getpixel(x, y) == unsigned(colour)) found.insert({x, y});
        setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
        return found;
    }
};

TEST_F(Graph, OpensWithTheClassicDefaults) {
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 479);
    LineSettingsType ls;
    getlinesettings(ls);
    EXPECT_EQ(ls.linestyle, 0);
    EXPECT_EQ(ls.thickness, 1);
    ViewPortType vp;
    getviewsettings(vp);
    EXPECT_EQ(vp.left, 0);
    EXPECT_EQ(vp.right, 639);
    EXPECT_EQ(vp.bottom, 479);
    EXPECT_EQ(vp.clip, 1);
    EXPECT_EQ(textheight(" "), 8);
    EXPECT_EQ(pixelsOf(0).size(), 640u * 480u);
}

TEST_F(Graph, ViewportIsRelativeClipsDrawingButNotReading) {
    putpixel(5, 5, 4);
    setviewport(100, 50, 199, 149, 1);
    EXPECT_EQ(getpixel(-95, -45), 4u) << "getpixel reads outside the viewport";
    putpixel(0, 0, 2);
    putpixel(99, 99, 2);
    putpixel(100, 0, 2);   // right of the viewport: clipped
    putpixel(-1, 10, 2);   // left of it: clipped
    putpixel(10, 100, 2);  // below: clipped
    EXPECT_EQ(pixelsOf(2), (std::set<std::pair<int, int>>{{100, 50}, {199, 149}}));
    EXPECT_EQ(getpixel(-1000, 0), 0u) << "outside the screen reads as black";
    EXPECT_EQ(getpixel(5000, 5000), 0u);
    setviewport(0, 0, 639, 479, 0);
    putpixel(700, 10, 2);  // off screen without clipping: ignored, no crash
    putpixel(-1, -1, 2);
    EXPECT_EQ(pixelsOf(2).size(), 2u);
}

TEST_F(Graph, ThickLinesAddCopiesAcrossTheirMainDirection) {
    struct Case {
        int x1, y1, x2, y2;
        std::set<std::pair<int, int>> expected;
    };
    const Case cases[] = {
        {10, 10, 10, 12, {{9, 10}, {10, 10}, {11, 10}, {9, 11}, {10, 11}, {11, 11}, {9, 12}, {10, 12}, {11, 12}}},
        {10, 10, 12, 10, {{10, 9}, {11, 9}, {12, 9}, {10, 10}, {11, 10}, {12, 10}, {10, 11}, {11, 11}, {12, 11}}},
        // |dx| == |dy|: copies up and down.
        {10, 10, 11, 11, {{10, 9}, {10, 10}, {10, 11}, {11, 10}, {11, 11}, {11, 12}}},
    };
    setlinestyle(0, 0, 3);
    for (const Case& c : cases) {
        cleardevice();
        setcolor(14);
        line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(pixelsOf(14), c.expected) << "line " << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

// A solid line along a row or a column is drawn as one box; a patterned one pixel by pixel.
// Two patterns that complement each other must together paint exactly the solid line's pixels,
// wherever the viewport or the screen's edge cuts it.
TEST_F(Graph, StraightSolidLinesPaintWhatTheirPatternedHalvesPaintTogether) {
    struct Case {
        int viewLeft, viewTop, viewRight, viewBottom, clip;
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {0, 0, 639, 479, 1, 10, 10, 10, 40},         // down a column
        {0, 0, 639, 479, 1, 10, 40, 10, 10},         // up it
        {0, 0, 639, 479, 1, 40, 10, 10, 10},         // leftwards along a row
        {0, 0, 639, 479, 1, 20, 20, 20, 20},         // a single point
        {100, 50, 199, 149, 1, 0, -10, 0, 20},       // the viewport's left column, from above it
        {100, 50, 199, 149, 1, 99, 90, 99, 120},     // its right column, out below it
        {100, 50, 199, 149, 1, -20, 0, 150, 0},      // its top row, out on both sides
        {100, 50, 199, 149, 1, 50, 99, 50, 99},      // a point on its bottom row
        {100, 50, 199, 149, 1, 300, 10, 300, 20},    // wholly outside it
        {600, 400, 639, 479, 0, 30, 70, 30, 100},    // no clipping: off the screen's bottom
        {600, 400, 639, 479, 0, -700, 10, 100, 10},  // and off both sides
        {0, 0, 639, 479, 0, 0, 479, 0, 479},         // the screen's corner
    };
    for (int thickness : {1, 3})
        for (const Case& c : cases) {
            const auto draw = [&](int style, unsigned pattern) {
                setviewport(c.viewLeft, c.viewTop, c.viewRight, c.viewBottom, c.clip);
                setlinestyle(style, pattern, thickness);
                line(c.x1, c.y1, c.x2, c.y2);
            };
            cleardevice();
            setcolor(14);
            draw(0, 0);
            const auto solid = pixelsOf(14);
            cleardevice();
            draw(4, 0xF0F0);
            draw(4, 0x0F0F);
            EXPECT_EQ(solid, pixelsOf(14))
                << "thickness " << thickness << ", line " << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2
                << " in viewport " << c.viewLeft << "," << c.viewTop << " clip " << c.clip;
        }
}

TEST_F(Graph, RectangleIsFourLinesAndLineKeepsThePosition) {
    setcolor(15);
    moveto(7, 8);
    rectangle(0, 0, 639, 479);
    EXPECT_EQ(getx(), 7);
    EXPECT_EQ(gety(), 8);
    const auto white = pixelsOf(15);
    EXPECT_EQ(white.size(), 2u * 640 + 2u * 478);
    EXPECT_TRUE(white.count({0, 0}) && white.count({639, 479}) && white.count({0, 240}) && white.count({320, 479}));
    EXPECT_FALSE(white.count({1, 1}));
}

TEST_F(Graph, LinerelDrawsFromAndMovesThePosition) {
    setcolor(1);
    moveto(10, 10);
    linerel(5, 0);
    EXPECT_EQ(getx(), 15);
    linerel(0, 3);
    EXPECT_EQ(gety(), 13);
    EXPECT_EQ(pixelsOf(1).size(), 6u + 3u);
}

TEST_F(Graph, CentredTextStartsAtXMinus4nMinus1) {
    settextjustify(CENTER_TEXT, TOP_TEXT);
    setcolor(15);
    const char* text = "MMMMMMMMMMMMM";  // 13 characters; M fills its cell's left column
    outtextxy(316, 2, text);
    int left = 9999, right = -1, top = 9999;
    for (auto [x, y] : pixelsOf(15)) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y);
    EXPECT_EQ(left, 265);
    EXPECT_LT(right, 265 + 8 * 13);
    EXPECT_GE(top, 2);
    EXPECT_LT(top, 4);
}

TEST_F(Graph, TextIsCutAtTheViewport) {
    setviewport(100, 100, 120, 200, 1);
    setcolor(2);
    outtextxy(0, 0, "WWWWWWWW");
    for (auto [x, y] : pixelsOf(2)) {
        EXPECT_GE(x, 100);
        EXPECT_LE(x, 120);
    }
    EXPECT_FALSE(pixelsOf(2).empty());
}

// The arc reaches its end angles and stays 8-connected along its length.
TEST_F(Graph, ArcRunsFromStartToEndAngleCounterClockwise) {
    for (auto [rx, ry] : {std::pair{61, 22}, {29, 8}, {62, 23}, {300, 90}, {1, 1}, {5, 40}}) {
        cleardevice();
        setcolor(4);
        setlinestyle(0, 0, 1);
        ellipse(320, 240, 60, 300, rx, ry);
        const auto arc = pixelsOf(4);
        EXPECT_TRUE(arc.count({320 - rx, 240})) << "leftmost point of " << rx << "x" << ry;
        EXPECT_TRUE(arc.count({320, 240 - ry})) << "top";
        EXPECT_FALSE(arc.count({320 + rx, 240})) << "the right side is open";
        const int ex = int(std::lround(rx * 0.5)), ey = int(std::lround(ry * std::sqrt(3.0) / 2));
        EXPECT_TRUE(arc.count({320 + ex, 240 - ey})) << "end at 60 degrees";
        EXPECT_TRUE(arc.count({320 + ex, 240 + ey})) << "end at 300 degrees";
    }
}

TEST(GraphFailure, DrawingWithoutGraphicsEndsWithTheClassicMessage) {
    EXPECT_EXIT(setbkcolor(0), ::testing::ExitedWithCode(1),
                "^BGI Error: Graphics not initialized \\(use InitGraph\\)\n$");
}

// Closed, the screen keeps its size and the viewport its place: a single pixel's read or write
// ends the program wherever it is, inside the viewport, outside it but on the screen, or beyond.
TEST_F(Graph, PixelCallsAfterClosegraphEndWithTheClassicMessage) {
    setviewport(10, 10, 100, 100, 1);
    closegraph();
    const char* message = "^BGI Error: Graphics not initialized \\(use InitGraph\\)\n$";
    for (const auto& [x, y] : {std::pair{5, 5}, {300, 300}, {-20, -20}, {1000, 10}}) {
        EXPECT_EXIT(putpixel(x, y, 1), ::testing::ExitedWithCode(1), message) << x << "," << y;
        EXPECT_EXIT(getpixel(x, y), ::testing::ExitedWithCode(1), message) << x << "," << y;
    }
    open();  // for TearDown's closegraph
}

TEST(GraphFailure, WindowBackendMissingLeavesGraphicsClosed) {
    ScreenOptions o;  // window back end, which this test program does not link
    ASSERT_EQ(configureScreen(o).reason, "");
    int driver = DETECT, mode = 0;
    testing::internal::CaptureStderr();
    initgraph(driver, mode, "C:\\LANGS\\QZ\\BGI");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(graphresult(), grOk);
    EXPECT_NE(said.find("cannot open graphics"), std::string::npos) << said;
    EXPECT_EXIT(setbkcolor(0), ::testing::ExitedWithCode(1), "BGI Error: Graphics not initialized");
}

TEST(GraphOptions, RejectsSizesOutOfRange) {
    for (auto [w, h] : {std::pair{319, 200}, {320, 199}, {7681, 4320}, {7680, 4321}, {0, 0}, {-640, 480}}) {
        ScreenOptions o;
        o.width = w, o.height = h, o.backend = Backend::headless;
        EXPECT_NE(configureScreen(o).reason, "") << w << "x" << h;
    }
    for (auto [w, h] : {std::pair{320, 200}, {7680, 4320}, {641, 351}}) {
        ScreenOptions o;
        o.width = w, o.height = h, o.backend = Backend::headless;
        EXPECT_EQ(configureScreen(o).reason, "") << w << "x" << h;
    }
}

}  // namespace
