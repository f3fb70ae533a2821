// The screen layout: the panel table and measures at several sizes, and the drawn screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "app_screen.h"
#include "layout.h"
#include "pixel_access.h"

namespace {

// Both corners belong to the rectangle: panel 1 at 640x480 covers columns 2 to 313, which is 312
// columns, one more than x2 - x1.
struct Corners {
    int x1, y1, x2, y2;
};

// The worked layouts: measures, panels 1 to 4, the panels' frame corners and title centres.
struct LayoutCase {
    int width, height;
    // Neither value is the exact middle. At 640x480 maxX is 639, whose half is 319, and midX is 4
    // less; half of maxY is 239, and midY is 8 less.
    int midX, midY;
    Corners panel[4];
    // The frame is 4 short of the corner distance: panel 1 at 640x480 gives 313 - 2 - 4 = 307 and
    // 239 - 10 - 4 = 225.
    int frameW[4], frameH[4];
    // Counted from the panel's left edge and taken from the full x2 - x1: (313 - 2) / 2 = 155,
    // where half of the frame width 307 would give 153.
    int titleX[4];
};

// The numbers are written out, not computed, so a changed layout formula shows as a difference.
// The inner corners hang on midX and midY: at 640x480 the left panels end at 315 - 2 = 313, the
// right ones start at 315 + 7 = 322, the upper row ends at 231 + 8 = 239 and the lower one starts
// at 231 + 15 = 246.
const LayoutCase layoutCases[] = {
    {640,
     480,
     315,
     231,
     {{2, 10, 313, 239}, {322, 10, 637, 239}, {2, 246, 313, 477}, {322, 246, 637, 477}},
     {307, 311, 307, 311},
     {225, 225, 227, 227},
     {155, 157, 155, 157}},
    {640,
     350,
     315,
     166,
     {{2, 10, 313, 174}, {322, 10, 637, 174}, {2, 181, 313, 347}, {322, 181, 637, 347}},
     {307, 311, 307, 311},
     {160, 160, 162, 162},
     {155, 157, 155, 157}},
    {320,
     200,
     155,
     91,
     {{2, 10, 153, 99}, {162, 10, 317, 99}, {2, 106, 153, 197}, {162, 106, 317, 197}},
     {147, 151, 147, 151},
     {85, 85, 87, 87},
     {75, 77, 75, 77}},
};

// EXPECT_EQ needs this operator, and gtest's templates find it by argument-dependent lookup, so it
// has to stay in the same namespace as Corners.
bool operator==(const Corners& a, const Corners& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

TEST(Layout, TableAndMeasuresFollowTheScreenSize) {
    for (const LayoutCase& c : layoutCases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const LaidOutScreen screen(c.width, c.height);
        EXPECT_EQ(maxX, c.width - 1);
        EXPECT_EQ(maxY, c.height - 1);
        EXPECT_EQ(midX, c.midX);
        EXPECT_EQ(midY, c.midY);
        EXPECT_EQ(originX, 0);
        EXPECT_EQ(originY, 0);
        // Panels count from 1 and the arrays of the case from 0, hence i - 1 on the expected side.
        for (int i = 1; i <= 4; ++i) {
            const Panel& p = panels[i];
            const Corners& want = c.panel[i - 1];
            // The extra parentheses keep the preprocessor from splitting the braces at their
            // commas. Corners has no stream operator, so gtest could print just its bytes; the
            // message spells out the coordinates.
            EXPECT_EQ((Corners{p.x1, p.y1, p.x2, p.y2}), (Corners{want.x1, want.y1, want.x2, want.y2}))
                << "panel " << i << ": expected (" << want.x1 << ", " << want.y1 << ", " << want.x2 << ", " << want.y2
                << "), got (" << p.x1 << ", " << p.y1 << ", " << p.x2 << ", " << p.y2 << ")";
            EXPECT_EQ(p.x2 - p.x1 - 4, c.frameW[i - 1]) << "panel " << i << " frame width";
            EXPECT_EQ(p.y2 - p.y1 - 4, c.frameH[i - 1]) << "panel " << i << " frame height";
            EXPECT_EQ((p.x2 - p.x1) / 2, c.titleX[i - 1]) << "panel " << i << " title centre";
        }
    }
}

// A hex escape swallows as many hex digits as follow it. These strings work because v, s, n or a
// space comes next; a letter from a to f or a digit would need the literal split in two.
TEST(Layout, TitlesAreCodePage437BytesAndColoursArePerPanel) {
    const LaidOutScreen screen(640, 480);
    const struct {
        const char* title;
        unsigned colour;
    } want[4] = {
        {"Rekurz\xA1v fest\x82s pontonk\x82nt", 4},
        {"Sort alkalmaz\xA2 fest\x82s pontonk\x82nt", 1},
        {"Vermet alkalmaz\xA2 fest\x82s pontonk\x82nt", 2},
        {"Rekurz\xA1v fest\x82s szakaszonk\x82nt", 14},
    };
    EXPECT_STREQ(mainTitle, "Fest\x93 program");
    EXPECT_EQ(std::strlen(mainTitle), 13u);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(panels[i].title, want[i - 1].title) << "panel " << i;
        EXPECT_EQ(panels[i].colour, want[i - 1].colour) << "panel " << i;
    }
    // One byte per character matters because a title's width is 8 pixels times its length. With
    // the accented letters in UTF-8, this 26-byte title would take 29.
    EXPECT_EQ(panels[1].title.size(), 26u);
    EXPECT_EQ(panels[3].title.size(), 34u);
}

// Setup ends with panel 4 current, so viewport and colours are those of the last panel; the
// corners match the fourth entry of the 640x480 case.
TEST(Layout, SetupLeavesPanelFourActiveWithThickLines) {
    const LaidOutScreen screen(640, 480);
    ViewPortType vp;
    getviewsettings(vp);
    EXPECT_EQ(vp.left, 322);
    EXPECT_EQ(vp.top, 246);
    EXPECT_EQ(vp.right, 637);
    EXPECT_EQ(vp.bottom, 477);
    EXPECT_EQ(vp.clip, 1);
    EXPECT_EQ(getcolor(), 14);
    EXPECT_EQ(fillColour, 14);
    EXPECT_EQ(lineThickness, 3);
}

TEST(Layout, ActivatePanelReadsTheThicknessBackFromTheLineSettings) {
    const LaidOutScreen screen(640, 480);
    // Setup left the thickness at 3, so a 1 here tells a value read back from one that was merely
    // kept.
    setlinestyle(0, 0, 1);
    activatePanel(panels[2]);
    EXPECT_EQ(lineThickness, 1) << "lineThickness must be read back, not assumed";
    EXPECT_EQ(getcolor(), 1);
    EXPECT_EQ(fillColour, 1);
    ViewPortType vp;
    getviewsettings(vp);
    EXPECT_EQ((Corners{vp.left, vp.top, vp.right, vp.bottom}), (Corners{322, 10, 637, 239}));
    EXPECT_EQ(vp.clip, 1);
    // Going back to 3 with another panel rules out a fixed 1 as well.
    setlinestyle(0, 0, 3);
    activatePanel(panels[1]);
    EXPECT_EQ(lineThickness, 3);
    EXPECT_EQ(fillColour, 4);
}

// The screen frame is 1 pixel wide and white; each panel frame is 3 pixels wide in the panel's
// colour, on the viewport's left and top edges and 4 pixels in from its right and bottom.
TEST(Layout, FramesOnTheDrawnScreen) {
    // Odd sizes give an even maxX or maxY, so the halving is tried with and without a remainder.
    const int sizes[][2] = {{640, 480}, {320, 200}, {641, 351}, {1024, 768}, {333, 211}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        const LaidOutScreen screen(size[0], size[1]);
        for (int x = 0; x <= maxX; ++x) {
            // ASSERT leaves the whole test at the first wrong pixel, so a missing frame gives one
            // failure, not hundreds.
            ASSERT_EQ(screenPixel(x, 0), 15u) << "screen frame at (" << x << ", 0)";
            ASSERT_EQ(screenPixel(x, maxY), 15u) << "screen frame at (" << x << ", " << maxY << ")";
        }
        for (int y = 0; y <= maxY; ++y) {
            ASSERT_EQ(screenPixel(0, y), 15u) << "screen frame at (0, " << y << ")";
            ASSERT_EQ(screenPixel(maxX, y), 15u) << "screen frame at (" << maxX << ", " << y << ")";
        }
        // Column 1, column maxX - 1 and row maxY - 1 lie between the screen frame and the panels,
        // so black there proves the frame's width without touching a panel.
        EXPECT_EQ(screenPixel(1, maxY / 2), 0u) << "screen frame is 1 pixel wide";
        EXPECT_EQ(screenPixel(maxX - 1, maxY / 2), 0u) << "screen frame is 1 pixel wide";
        EXPECT_EQ(screenPixel(maxX / 4, maxY - 1), 0u) << "screen frame is 1 pixel wide";

        for (int i = 1; i <= 4; ++i) {
            const Panel& p = panels[i];
            const int w = p.x2 - p.x1 - 4, h = p.y2 - p.y1 - 4;
            // The vertical sides are probed at mid height, the horizontal ones at a quarter of the
            // width. The top side is read down to row 2, one row above the title's first, so the
            // letters cannot upset the result.
            const int midRow = p.y1 + h / 2, quarterColumn = p.x1 + w / 4;
            // Expected colour at offsets -2..+2 around each side's line (viewport coordinates).
            const struct {
                const char* side;
                // A 3-pixel line centred on 0 covers -1 to 1, and the viewport cuts off -1,
                // leaving two visible pixels. The line at w is whole: with w = 307, columns 306 to
                // 308 are coloured, 305 and 309 black.
                int offsets[5];  // 1: panel colour, 0: black, -1: clipped away (not checked)
                bool vertical;
                int at;
            } sides[] = {
                {"left", {-1, -1, 1, 1, 0}, true, 0},
                {"right", {0, 1, 1, 1, 0}, true, w},
                {"top", {-1, -1, 1, 1, 0}, false, 0},
                {"bottom", {0, 1, 1, 1, 0}, false, h},
            };
            for (const auto& s : sides)
                for (int k = 0; k < 5; ++k) {
                    // These pixels belong to what surrounds the panel: for panel 1, offset -2 on
                    // the left is column 0, the white screen frame.
                    if (s.offsets[k] < 0) continue;
                    const int pos = s.at + k - 2;
                    const unsigned got =
                        s.vertical ? screenPixel(p.x1 + pos, midRow) : screenPixel(quarterColumn, p.y1 + pos);
                    const unsigned expected = s.offsets[k] ? p.colour : 0u;
                    EXPECT_EQ(got, expected)
                        << "panel " << i << " " << s.side << " frame, " << (s.vertical ? "column " : "row ") << pos;
                }
        }
    }
}

// Outside the panels' rectangles only the screen frame and the main title are drawn, so the
// 6 rows and 8 columns between the panels stay black and the panels' drawing is clipped.
TEST(Layout, NothingOutsideThePanelsButFrameAndTitle) {
    const int sizes[][2] = {{640, 480}, {320, 200}, {801, 599}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        const LaidOutScreen screen(size[0], size[1]);
        // The 13 characters start 4 * 13 - 1 = 51 left of the centre: at 640 wide 316 - 51 = 265,
        // and they end at 265 + 104 - 1 = 368.
        const int titleLeft = midX + 1 - 51, titleRight = titleLeft + 8 * 13 - 1;
        int stray = 0;
        for (int y = 1; y < maxY; ++y)
            for (int x = 1; x < maxX; ++x) {
                // Element 0 is skipped, as the panels are numbered from 1.
                const bool inPanel = std::any_of(panels.begin() + 1, panels.end(), [&](const Panel& p) {
                    return x >= p.x1 && x <= p.x2 && y >= p.y1 && y <= p.y2;
                });
                const bool inTitle = y >= 2 && y <= 9 && x >= titleLeft && x <= titleRight;
                const unsigned c = screenPixel(x, y);
                if (inPanel) continue;
                // Inside the title's box both black and white are right, since letters leave gaps;
                // elsewhere black alone is. The first five strays are reported one by one, and the
                // count after the loops gives the total.
                if (inTitle ? (c != 0 && c != 15) : c != 0)
                    if (++stray <= 5) ADD_FAILURE() << "colour " << c << " at (" << x << ", " << y << ")";
            }
        EXPECT_EQ(stray, 0);
    }
}

// The extent of `colour` in rows [top, bottom] and columns [left, right] (absolute).
struct Extent {
    // Starting values are the wrong way round, so the first match sets all four. If the colour is
    // missing, left stays above right and expectText fails.
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};
Extent extentOf(unsigned colour, int left, int top, int right, int bottom) {
    Extent e;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (screenPixel(x, y) == colour) {
                e.left = std::min(e.left, x), e.right = std::max(e.right, x);
                e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
            }
    return e;
}

// Centred text of n characters starts at x - (4n - 1), 8 pixels a character, top row at y.
void expectText(const char* what, Extent e, int centre, int top, int n) {
    const int start = centre - (4 * n - 1), end = start + 8 * n - 1;
    // A letter need not fill its 8-pixel cell, so the first lit column may lie anywhere in the
    // first cell, and the last one anywhere in the last.
    EXPECT_TRUE(e.left >= start && e.left <= start + 7)
        << what << ": first column expected in " << start << ".." << start + 7 << ", got " << e.left;
    EXPECT_TRUE(e.right >= end - 7 && e.right <= end)
        << what << ": last column expected in " << end - 7 << ".." << end << ", got " << e.right;
    EXPECT_EQ(e.top, top) << what << ": top row";
    // An empty extent would pass here, with its bottom at -1 or below, but the checks above have
    // already failed it.
    EXPECT_LE(e.bottom, top + 7) << what << ": bottom row";
}

TEST(Layout, TitlesAreCentredWithTheirTopAtTheGivenRow) {
    // Panel 1 at 320x200 has 152 columns, too few for its 26 * 8 = 208 pixel title, so exact
    // centring is checked on wider screens.
    const int sizes[][2] = {{640, 480}, {1024, 768}, {643, 481}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        const LaidOutScreen screen(size[0], size[1]);
        if (size[0] == 640) {
            EXPECT_EQ(midX + 1 - 51, 265) << "a 13-character title at 316 starts at 265";
        }
        // The search leaves out the white screen frame and goes on to row 12, so a title drawn too
        // low is noticed too.
        expectText("main title", extentOf(15, 1, 1, maxX - 1, 12), midX + 1, 2, 13);
        for (int i = 1; i <= 4; ++i) {
            const Panel& p = panels[i];
            const int w = p.x2 - p.x1 - 4;
            // Between the frame's inner edges, from the frame's top band to well below the text.
            const Extent e = extentOf(p.colour, p.x1 + 2, p.y1 + 2, p.x1 + w - 2, p.y1 + 14);
            Extent relative{e.left - p.x1, e.right - p.x1, e.top - p.y1, e.bottom - p.y1};
            expectText(("panel " + std::to_string(i)).c_str(), relative, (p.x2 - p.x1) / 2, 3,
                       static_cast<int>(p.title.size()));
        }
    }
}

}  // namespace
