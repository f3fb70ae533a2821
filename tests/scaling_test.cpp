// The window's arithmetic without a window: the dirty box that a present uploads, the picture
// rectangle, the scaled edges and the windowed size. A box that misses one changed pixel leaves
// it stale on the screen, so the box is checked against every pixel that changed.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "framebuffer.h"
#include "scaling.h"

namespace {

struct Change {
    int x, y;
    std::uint8_t colour;
};

struct DirtyCase {
    const char* name;
    std::vector<Change> changes;
    int x1, y1, x2, y2;  // expected box; x1 > x2 when nothing changed
};

TEST(DirtyBox, IsTheBoundingBoxOfTheChangedPixels) {
    const DirtyCase cases[] = {
        {"nothing", {}, 0, 0, -1, -1},
        {"one pixel", {{5, 7, 3}}, 5, 7, 5, 7},
        {"same colour again is no change", {{5, 7, 0}}, 0, 0, -1, -1},
        {"grows left and up", {{5, 7, 3}, {2, 9, 3}, {8, 1, 3}}, 2, 1, 8, 9},
        {"grows right and down", {{2, 1, 3}, {9, 3, 3}, {4, 11, 3}}, 2, 1, 9, 11},
        {"each side once", {{6, 6, 1}, {0, 6, 1}, {6, 0, 1}, {15, 6, 1}, {6, 11, 1}}, 0, 0, 15, 11},
        {"corners", {{15, 11, 2}, {0, 0, 2}}, 0, 0, 15, 11},
    };
    for (const DirtyCase& c : cases) {
        Framebuffer screen;
        screen.resize(16, 12);
        screen.markClean();
        for (const Change& ch : c.changes) screen.set(ch.x, ch.y, ch.colour);
        EXPECT_EQ(screen.dirty.x1, c.x1) << c.name;
        EXPECT_EQ(screen.dirty.y1, c.y1) << c.name;
        EXPECT_EQ(screen.dirty.x2, c.x2) << c.name;
        EXPECT_EQ(screen.dirty.y2, c.y2) << c.name;
        EXPECT_EQ(screen.isDirty(), c.x1 <= c.x2) << c.name;
    }
}

TEST(DirtyBox, StartsWholeCleansAndCountsVersions) {
    Framebuffer screen;
    screen.resize(16, 12);
    EXPECT_EQ((std::vector<int>{screen.dirty.x1, screen.dirty.y1, screen.dirty.x2, screen.dirty.y2}),
              (std::vector<int>{0, 0, 15, 11}));
    const auto version = screen.version;
    screen.markClean();
    EXPECT_FALSE(screen.isDirty());
    screen.set(3, 4, 0);  // unchanged: neither dirty nor a new version
    EXPECT_FALSE(screen.isDirty());
    EXPECT_EQ(screen.version, version);
    screen.set(3, 4, 9);
    EXPECT_EQ(screen.version, version + 1);
    screen.markAll();
    EXPECT_EQ(screen.dirty.x2, 15);
    EXPECT_EQ(screen.dirty.y2, 11);
}

// A BoxSet holds every pixel added, in boxes that lie apart: boxes within the gap join, a box
// that bridges two joins them all, and a full set joins the two that cost least.
TEST(DirtyBox, ABoxSetKeepsFarChangesApartAndCoversEveryBox) {
    struct Case {
        const char* name;
        std::vector<PixelBox> added;
        std::size_t boxes;  // how many the set keeps
    };
    std::vector<PixelBox> grid;  // 9 single pixels 100 apart: one too many for the set
    for (int i = 0; i < 9; ++i) grid.push_back({100 * i, 0, 100 * i, 0});
    const Case cases[] = {
        {"none", {}, 0},
        {"an empty box", {{5, 5, 4, 4}}, 0},
        {"one", {{5, 5, 5, 5}}, 1},
        {"two far apart", {{0, 0, 3, 3}, {500, 500, 503, 503}}, 2},
        {"two within the gap", {{0, 0, 3, 3}, {3 + boxSetGap, 0, 40, 3}}, 1},
        {"just beyond the gap", {{0, 0, 3, 3}, {4 + boxSetGap, 0, 40, 3}}, 2},
        {"a bridge joins two", {{0, 0, 3, 3}, {200, 0, 203, 3}, {30, 0, 180, 2}}, 1},
        {"four panels' steps by turns",
         {{10, 10, 10, 10},
          {900, 10, 900, 10},
          {10, 500, 10, 500},
          {900, 500, 900, 500},
          {11, 10, 11, 10},
          {901, 10, 901, 10},
          {10, 501, 10, 501},
          {901, 501, 901, 501}},
         4},
        {"more than the set holds", grid, static_cast<std::size_t>(boxSetMost)},
    };
    for (const Case& c : cases) {
        BoxSet set;
        for (const PixelBox& box : c.added) boxAdd(set, box);
        EXPECT_EQ(static_cast<std::size_t>(set.count), c.boxes) << c.name;
        for (const PixelBox& box : c.added) {
            if (box.empty()) continue;
            bool covered = false;
            for (const PixelBox& kept : set)
                covered = covered || (kept.x1 <= box.x1 && kept.y1 <= box.y1 && kept.x2 >= box.x2 && kept.y2 >= box.y2);
            EXPECT_TRUE(covered) << c.name << ": (" << box.x1 << ", " << box.y1 << ") lost";
        }
        for (int i = 0; i < set.count; ++i)
            for (int j = i + 1; j < set.count; ++j) {
                const PixelBox& a = set.boxes[static_cast<std::size_t>(i)];
                const PixelBox& b = set.boxes[static_cast<std::size_t>(j)];
                const bool overlap = a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
                EXPECT_FALSE(overlap) << c.name << ": boxes " << i << " and " << j << " overlap";
            }
    }
}

// The changed box is put by at a change of viewport, so that a race's panels stay apart until
// the present; cleaning forgets them all.
TEST(DirtyBox, ChangesSettledApartStayApartUntilCleaned) {
    Framebuffer screen;
    screen.resize(640, 480);
    screen.markClean();
    screen.set(10, 10, 4);
    screen.settleDirty();
    screen.set(600, 400, 4);
    EXPECT_TRUE(screen.isDirty());
    const BoxSet parts = screen.dirtyParts();
    ASSERT_EQ(parts.count, 2);
    EXPECT_EQ(parts.bounds(), (PixelBox{10, 10, 600, 400}));
    screen.settleDirty();
    screen.settleDirty();  // nothing new: nothing more
    EXPECT_EQ(screen.dirtyParts().count, 2);
    screen.markClean();
    EXPECT_FALSE(screen.isDirty());
    EXPECT_TRUE(screen.dirtyParts().empty());
}

// Rows lie an odd number of 64-byte lines apart, so a column of pixels spreads over all of the
// cache's sets; the bytes past a row's end belong to no pixel.
TEST(DirtyBox, RowsAreAnOddNumberOfCacheLinesApart) {
    for (int width : {37, 64, 320, 640, 1920, 7680}) {
        Framebuffer screen;
        screen.resize(width, 3);
        EXPECT_GE(screen.pitch, static_cast<std::size_t>(width)) << width;
        EXPECT_EQ(screen.pitch % 64, 0u) << width;
        EXPECT_EQ(screen.pitch / 64 % 2, 1u) << width;
        EXPECT_LT(screen.pitch, static_cast<std::size_t>(width) + 128) << width;
        EXPECT_EQ(screen.pixels.size(), screen.pitch * 3) << width;
        screen.set(width - 1, 0, 5);
        screen.set(0, 1, 6);
        EXPECT_EQ(screen.at(width - 1, 0), 5) << width;
        EXPECT_EQ(screen.at(0, 1), 6) << width;
        EXPECT_EQ(screen.row(1)[0], 6) << width;
        EXPECT_EQ(screen.at(width - 1, 1), 0) << width;
    }
}

// fillBox is set() on every pixel of its box: the same pixels, the same dirty box (that of the
// pixels that changed, not of the box) and one version per changed pixel.
TEST(DirtyBox, FillBoxIsSetOnEveryPixelOfItsBox) {
    struct Box {
        int x1, y1, x2, y2;
    };
    // 3 columns and 1 (the span fill's bands and single columns), any other width, more than
    // the 64 columns that are done at once, and none; 3 columns whose first row, last row or
    // every row is in the colour already.
    const Box boxes[] = {{4, 2, 6, 9},   {0, 0, 15, 11},   {3, 3, 3, 3}, {5, 5, 4, 5}, {2, 0, 14, 0}, {7, 1, 7, 11},
                         {1, 2, 140, 7}, {60, 0, 149, 11}, {4, 5, 6, 7}, {4, 3, 6, 5}, {2, 5, 4, 5},  {4, 5, 5, 5}};
    for (const Box& b : boxes) {
        Framebuffer filled, set;
        for (Framebuffer* screen : {&filled, &set}) {
            screen->resize(150, 12);
            // Some of the box is in the colour already: along its edges and across its middle.
            for (int x = 0; x < 150; ++x) screen->set(x, 5, 9);
            for (int y = 0; y < 12; ++y) screen->set(4, y, 9), screen->set(5, y, 9), screen->set(149, y, 9);
            screen->markClean();
        }
        const auto version = filled.version;
        filled.fillBox(b.x1, b.y1, b.x2, b.y2, 9);
        for (int y = b.y1; y <= b.y2; ++y)
            for (int x = b.x1; x <= b.x2; ++x) set.set(x, y, 9);
        const auto where = ::testing::Message() << "box " << b.x1 << "," << b.y1 << " to " << b.x2 << "," << b.y2;
        EXPECT_EQ(filled.pixels, set.pixels) << where;
        EXPECT_EQ((std::vector<int>{filled.dirty.x1, filled.dirty.y1, filled.dirty.x2, filled.dirty.y2}),
                  (std::vector<int>{set.dirty.x1, set.dirty.y1, set.dirty.x2, set.dirty.y2}))
            << where;
        EXPECT_EQ(filled.version - version, set.version - version) << where;
    }
}

TEST(Scaling, PictureRectangleKeepsSquarePixelsAndCentres) {
    struct Case {
        int w, h, outW, outH;
        PixelRect expected;
    };
    const Case cases[] = {
        {640, 480, 640, 480, {0, 0, 640, 480}},         // 1:1
        {640, 480, 1280, 960, {0, 0, 1280, 960}},       // exact 2x
        {640, 480, 1920, 1080, {240, 0, 1440, 1080}},   // bars left and right
        {640, 350, 1920, 1080, {0, 15, 1920, 1050}},    // bars above and below
        {320, 200, 1366, 768, {68, 0, 1229, 768}},      // a fractional scale, rounded
        {7680, 4320, 1280, 1024, {0, 152, 1280, 720}},  // scaled down
        {640, 480, 1, 1, {0, 0, 1, 1}},                 // never empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(pictureRect(c.w, c.h, c.outW, c.outH), c.expected)
            << c.w << "x" << c.h << " in " << c.outW << "x" << c.outH;
}

TEST(Scaling, EdgesTileTheSpanWithoutGapsOrOverlaps) {
    for (const auto& [count, first, span] :
         {std::tuple{640, 240, 1440}, std::tuple{320, 68, 1229}, std::tuple{7680, 0, 1280}, std::tuple{5, 3, 5}}) {
        const std::vector<int> edges = scaledEdges(count, first, span);
        ASSERT_EQ(edges.size(), static_cast<std::size_t>(count) + 1);
        EXPECT_EQ(edges.front(), first);
        EXPECT_EQ(edges.back(), first + span);
        for (int i = 0; i < count; ++i) {
            const int width = edges[i + 1] - edges[i];
            EXPECT_GE(width, span / count) << i;
            EXPECT_LE(width, span / count + 1) << i;
        }
    }
}

TEST(Scaling, ABoxCoversExactlyTheSurfacePixelsOfItsScreenPixels) {
    const std::vector<int> columns = scaledEdges(640, 240, 1440);  // 2.25 surface pixels a column
    const std::vector<int> rows = scaledEdges(480, 0, 1080);
    EXPECT_EQ(scaledBox(columns, rows, 0, 0, 0, 0), (PixelRect{240, 0, 2, 2}));
    EXPECT_EQ(scaledBox(columns, rows, 0, 0, 639, 479), (PixelRect{240, 0, 1440, 1080}));
    EXPECT_EQ(scaledBox(columns, rows, 3, 3, 3, 3), (PixelRect{246, 6, 3, 3}));
    EXPECT_EQ(scaledBox(columns, rows, 10, 20, 12, 21), (PixelRect{262, 45, 7, 4}));
}

TEST(Scaling, WindowedSizeIsTheLargestWholeScaleThatFits) {
    struct Case {
        int w, h;
        PixelSize room, expected;
    };
    const Case cases[] = {
        {640, 480, {1920, 1050}, {1280, 960}},
        {320, 200, {1920, 1050}, {1600, 1000}},
        {640, 480, {640, 480}, {640, 480}},
        {1920, 1080, {1918, 1050}, {1866, 1050}},  // below scale 1: shrinks keeping the shape
        {7680, 4320, {1920, 1080}, {1920, 1080}},
        {640, 540, {1918, 1029}, {640, 540}},      // a canvas with its strip: scale 2 would not fit
        {1920, 1080, {1918, 1029}, {1829, 1029}},  // the frame counts: the window shrinks below 1
    };
    for (const Case& c : cases) EXPECT_EQ(windowedSize(c.w, c.h, c.room), c.expected) << c.w << "x" << c.h;
}

// Each output pixel shows a run of canvas pixels; the runs tile the canvas in order, one pixel
// each when scaling up, and every canvas pixel is shown somewhere when scaling down.
TEST(Scaling, EveryCanvasPixelIsShownSomewhere) {
    for (const auto& [count, first, span] :
         {std::tuple{640, 0, 1280}, std::tuple{7680, 0, 1920}, std::tuple{4320, 0, 1080}, std::tuple{1920, 0, 1829},
          std::tuple{540, 10, 1070}, std::tuple{5, 0, 2}}) {
        const AxisScale axis = axisScale(count, first, span);
        ASSERT_EQ(axis.sources.size(), static_cast<std::size_t>(span) + 1);
        int next = 0;  // the first canvas pixel not yet shown
        for (int o = 0; o < span; ++o) {
            const int from = axis.sources[o], to = std::max(from + 1, axis.sources[o + 1]);
            EXPECT_LE(from, next) << count << " on " << span << " at " << o;
            EXPECT_GE(to, next) << count << " on " << span << " at " << o;
            next = std::max(next, to);
        }
        EXPECT_EQ(next, count) << count << " on " << span;
    }
}

TEST(Scaling, ScalingDownKeepsTheMostVisibleColour) {
    for (std::size_t i = 0; i < 16; ++i) {
        const Rgb c = defaultPalette()[i];
        EXPECT_EQ(paletteBrightness[i], 299 * c.r + 587 * c.g + 114 * c.b) << "colour " << i;
    }
    EXPECT_EQ(moreVisible(0, 8), 8) << "black only where all is black";
    EXPECT_EQ(moreVisible(1, 4), 4) << "red is brighter than blue";
    EXPECT_EQ(moreVisible(14, 15), 15);
    EXPECT_EQ(moreVisible(9, 1), 9) << "the light variant over its colour";

    // A 7680x4320 canvas shown on 1920x1080: one-pixel lines of the dimmest colours survive.
    const int w = 7680, h = 4320;
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(w) * h, 0);
    for (int x = 0; x < w; ++x) canvas[static_cast<std::size_t>(1001) * w + x] = 1;  // blue row 1001
    for (int y = 0; y < h; ++y) canvas[static_cast<std::size_t>(y) * w + 3] = 8;     // grey column 3
    canvas[static_cast<std::size_t>(4319) * w + 7679] = 2;                           // the last pixel
    const AxisScale columns = axisScale(w, 0, 1920), rows = axisScale(h, 0, 1080);
    std::vector<std::uint8_t> out;
    const PixelRect rect = scalePixels(canvas.data(), w, columns, rows, 0, 0, w - 1, h - 1, out);
    ASSERT_EQ(rect, (PixelRect{0, 0, 1920, 1080}));
    auto at = [&](int x, int y) { return out[static_cast<std::size_t>(y) * 1920 + x]; };
    EXPECT_EQ(at(500, 250), 1) << "the row, where it crosses nothing brighter";
    EXPECT_EQ(at(0, 250), 8) << "where they cross, the grey column: it is brighter than blue";
    EXPECT_EQ(at(0, 600), 8) << "the column";
    EXPECT_EQ(at(1919, 1079), 2) << "the last pixel";
    EXPECT_EQ(at(500, 600), 0) << "black where all is black";

    // A changed box of one canvas pixel redraws the output pixel that shows it, from all of
    // that pixel's block.
    const PixelRect one = scalePixels(canvas.data(), w, columns, rows, 102, 1000, 102, 1000, out);
    EXPECT_EQ(one, (PixelRect{25, 250, 1, 1}));
    EXPECT_EQ(out[0], 1) << "the blue row is in the block, though not in the box";
}

TEST(Scaling, ScalingUpRepeatsEachPixel) {
    const std::vector<std::uint8_t> canvas{1, 2, 3, 4, 5, 6};  // 3x2
    const AxisScale columns = axisScale(3, 10, 6), rows = axisScale(2, 20, 4);
    std::vector<std::uint8_t> out;
    const PixelRect rect = scalePixels(canvas.data(), 3, columns, rows, 1, 0, 2, 1, out);
    EXPECT_EQ(rect, (PixelRect{12, 20, 4, 4}));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{2, 2, 3, 3, 2, 2, 3, 3, 5, 5, 6, 6, 5, 5, 6, 6}));
}

}  // namespace
