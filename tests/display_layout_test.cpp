// display_layout_test.cpp - the canvas laid out for real displays: the screen comes first. On a
// display that holds the screen it is shown at its own size or larger, and the strip, its legend
// and the code pane take what is left, giving way in turn where they do not fit.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "code_view.h"
#include "composer.h"
#include "graph.h"
#include "graphics_state.h"
#include "key_help.h"
#include "layout.h"
#include "panel_status.h"
#include "screen_config.h"
#include "viewer.h"

namespace {

// The command line's layouts: what each hands the viewer before graphics opens.
enum class Mode { plain, console, code, race };

const char* modeName(Mode mode) {
    switch (mode) {
        case Mode::plain: return "default";
        case Mode::console: return "interactive";
        case Mode::code: return "code";
        case Mode::race: return "race";
    }
    return "";
}

// The words and the pane's room as the program sets them for the mode; undone at the end.
class ModeWords {
public:
    explicit ModeWords(Mode mode) {
        viewBeginWords(mainTitle, keyHelp(mode == Mode::console));
        codeViewConfigure(mode == Mode::code, mode == Mode::console || mode == Mode::code);
    }
    ~ModeWords() { codeViewConfigure(false, false); }
    ModeWords(const ModeWords&) = delete;
    ModeWords& operator=(const ModeWords&) = delete;
};

const char* placeName(StripPlace place) {
    switch (place) {
        case StripPlace::none: return "none";
        case StripPlace::below: return "below";
        case StripPlace::beside: return "beside";
        case StripPlace::underCode: return "underCode";
        case StripPlace::dropped: return "dropped";
    }
    return "";
}

bool inside(const PixelRect& r, const CanvasLayout& l) {
    return r.x >= 0 && r.y >= 0 && r.x + r.w <= l.width && r.y + r.h <= l.height;
}
bool apart(const PixelRect& a, const PixelRect& b) {
    return a.w == 0 || b.w == 0 || a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
}

// What every layout on a display that holds the screen keeps: the screen at its own size or more,
// the strip's glyphs at least the font's own size there, the parts inside the canvas and apart,
// the strip's rows all there.
void expectSound(const CanvasLayout& l, PixelSize display, bool wholeScale, const std::string& name) {
    const Scale k = fitScale(l.width, l.height, display, wholeScale);
    EXPECT_GE(k.num, k.den) << name << ": the screen under its own size";
    EXPECT_TRUE(inside(l.screen, l) && inside(l.strip, l) && inside(l.code, l)) << name;
    EXPECT_TRUE(apart(l.screen, l.strip) && apart(l.screen, l.code) && apart(l.strip, l.code)) << name;
    if (l.place == StripPlace::dropped) {
        EXPECT_EQ(l.width * l.height, 640 * 480) << name << ": the screen alone";
        EXPECT_FALSE(l.legend) << name;
        return;
    }
    EXPECT_GE(8 * l.fontScale * k.num, 8 * k.den) << name;
    EXPECT_EQ(l.rows, stripRowCount(l.columns, l.legend)) << name;
    EXPECT_GE(l.strip.h, l.rows * 10 * l.fontScale) << name;
}

struct DisplayRow {
    PixelSize display;
    Mode mode;
    StripPlace place;
    bool legend, pane;
    PixelSize canvas;
    int scalePercent;  // the screen's scale on the display, in hundredths, rounded down
};

std::string rowName(const DisplayRow& row) {
    return std::to_string(row.display.w) + "x" + std::to_string(row.display.h) + "_" + modeName(row.mode);
}

void PrintTo(const DisplayRow& row, std::ostream* out) { *out << rowName(row); }

class FullScreen : public testing::TestWithParam<DisplayRow> {};

// A 640x480 screen full screen on the displays of classrooms and desks: the screen's scale and
// where the strip goes. Where 16-pixel glyphs would cost the screen more than a tenth, the strip's
// text falls to the font's own scale (e.g. 10 pixels at 1024x768) and the screen keeps its size;
// the legend, then the code pane, give way only where the screen would go under its own size.
TEST_P(FullScreen, TheScreenShowsAtItsOwnSizeOrMore) {
    const DisplayRow& row = GetParam();
    const ModeWords words(row.mode);
    const CanvasLayout l = chooseLayout(640, 480, row.display, false, 16);
    const std::string name = rowName(row);
    expectSound(l, row.display, false, name);
    EXPECT_STREQ(placeName(l.place), placeName(row.place)) << name;
    EXPECT_EQ(l.legend, row.legend) << name;
    EXPECT_EQ(l.codeColumns > 0, row.pane) << name;
    EXPECT_EQ(l.width, row.canvas.w) << name;
    EXPECT_EQ(l.height, row.canvas.h) << name;
    const Scale k = fitScale(l.width, l.height, row.display, false);
    EXPECT_EQ(100 * k.num / k.den, row.scalePercent) << name;
}

// clang-format off
const DisplayRow fullScreenRows[] = {
    // display       layout          strip                  legend pane   canvas      scale
    {{800, 600},   Mode::plain,   StripPlace::below,  true,  false, {640, 590}, 101},
    {{1024, 768},  Mode::plain,   StripPlace::below,  true,  false, {640, 590}, 130},
    {{1280, 720},  Mode::plain,   StripPlace::beside, true,  false, {888, 480}, 144},
    {{1366, 768},  Mode::plain,   StripPlace::beside, true,  false, {888, 480}, 153},
    {{1280, 1024}, Mode::plain,   StripPlace::below,  true,  false, {640, 590}, 173},
    {{1920, 1080}, Mode::plain,   StripPlace::beside, true,  false, {888, 480}, 216},
    {{3840, 2160}, Mode::plain,   StripPlace::beside, true,  false, {888, 480}, 432},
    // the console keeps the pane's room where it fits beside the screen at its own size; its keys
    // lines (every console key where it acts) take a row more than a plain run's (at 800x600 two,
    // which leaves the screen at its own size), and at 1920x1080 its strip goes under the pane,
    // which keeps the screen at twice its size
    {{800, 600},   Mode::console, StripPlace::below,  true,  false, {640, 600}, 100},
    {{1024, 768},  Mode::console, StripPlace::below,  true,  true,  {952, 590}, 107},
    {{1280, 720},  Mode::console, StripPlace::below,  true,  true,  {952, 590}, 122},
    {{1366, 768},  Mode::console, StripPlace::below,  true,  true,  {952, 590}, 130},
    {{1280, 1024}, Mode::console, StripPlace::below,  true,  true,  {952, 590}, 134},
    {{1920, 1080}, Mode::console, StripPlace::underCode, false, true, {952, 500}, 201},
    {{3840, 2160}, Mode::console, StripPlace::below,  true,  true,  {952, 590}, 366},
    {{800, 600},   Mode::code,    StripPlace::below,  true,  false, {640, 590}, 101},
    {{1024, 768},  Mode::code,    StripPlace::below,  true,  true,  {952, 580}, 107},
    {{1280, 720},  Mode::code,    StripPlace::below,  true,  true,  {952, 580}, 124},
    {{1366, 768},  Mode::code,    StripPlace::below,  true,  true,  {952, 580}, 132},
    {{1280, 1024}, Mode::code,    StripPlace::below,  true,  true,  {952, 580}, 134},
    {{1920, 1080}, Mode::code,    StripPlace::below,  false, true,  {952, 540}, 200},
    {{3840, 2160}, Mode::code,    StripPlace::below,  true,  true,  {952, 580}, 372},
    // a race has the strip's words of a plain run
    {{800, 600},   Mode::race,    StripPlace::below,  true,  false, {640, 590}, 101},
    {{1024, 768},  Mode::race,    StripPlace::below,  true,  false, {640, 590}, 130},
    {{1280, 720},  Mode::race,    StripPlace::beside, true,  false, {888, 480}, 144},
    {{1366, 768},  Mode::race,    StripPlace::beside, true,  false, {888, 480}, 153},
    {{1280, 1024}, Mode::race,    StripPlace::below,  true,  false, {640, 590}, 173},
    {{1920, 1080}, Mode::race,    StripPlace::beside, true,  false, {888, 480}, 216},
    {{3840, 2160}, Mode::race,    StripPlace::beside, true,  false, {888, 480}, 432},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Displays, FullScreen, testing::ValuesIn(fullScreenRows),
                         [](const testing::TestParamInfo<DisplayRow>& row) { return rowName(row.param); });

// A window on a 1920x1080 desktop, whose frame (a title bar of 20 pixels and a border of one)
// leaves 1918x1059: every layout opens at twice the screen's size, the console's and the code's
// with the strip under the pane, beside the screen.
class Windowed : public testing::TestWithParam<DisplayRow> {};

TEST_P(Windowed, EveryLayoutOpensAtTwiceTheScreen) {
    const DisplayRow& row = GetParam();
    const ModeWords words(row.mode);
    const CanvasLayout l = chooseLayout(640, 480, row.display, true, 8);
    const std::string name = rowName(row);
    expectSound(l, row.display, true, name);
    EXPECT_STREQ(placeName(l.place), placeName(row.place)) << name;
    EXPECT_EQ(l.legend, row.legend) << name;
    EXPECT_EQ(l.codeColumns > 0, row.pane) << name;
    EXPECT_EQ(l.width, row.canvas.w) << name;
    EXPECT_EQ(l.height, row.canvas.h) << name;
    EXPECT_EQ(windowedSize(l.width, l.height, row.display),
              (PixelSize{row.canvas.w * row.scalePercent / 100, row.canvas.h * row.scalePercent / 100}))
        << name;
    if (row.place == StripPlace::underCode) {
        EXPECT_GE(l.codeRows, 12) << name << ": the pane keeps a few rows over the strip";
        EXPECT_EQ(l.strip.x, l.code.x) << name;
        EXPECT_EQ(l.strip.y, l.code.y + l.code.h + 10 * l.fontScale) << name << ": a blank row between";
    }
}

// clang-format off
const DisplayRow windowRows[] = {
    {{1918, 1059}, Mode::plain,   StripPlace::beside,    true,  false, {888, 480}, 200},
    {{1918, 1059}, Mode::console, StripPlace::underCode, false, true,  {952, 500}, 200},
    {{1918, 1059}, Mode::code,    StripPlace::underCode, false, true,  {952, 480}, 200},
    {{1918, 1059}, Mode::race,    StripPlace::beside,    true,  false, {888, 480}, 200},
    // where the window's room holds the screen alone, the screen shows at its own size
    {{798, 579},   Mode::plain,   StripPlace::below,     false, false, {640, 550}, 100},
    {{798, 579},   Mode::code,    StripPlace::below,     false, false, {640, 550}, 100},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Desktop, Windowed, testing::ValuesIn(windowRows),
                         [](const testing::TestParamInfo<DisplayRow>& row) { return rowName(row.param); });

// What gives way as the room shrinks towards the screen's own size, with the code shown: first
// the legend, then the pane's room beside the screen (the strip first moves under the pane), then
// the strip; the legend comes back where the pane's going leaves room for it.
struct ShrinkRow {
    PixelSize room;
    StripPlace place;
    bool legend, pane;
};
void PrintTo(const ShrinkRow& row, std::ostream* out) { *out << row.room.w << "x" << row.room.h; }

class GivingWay : public testing::TestWithParam<ShrinkRow> {};

TEST_P(GivingWay, TheLegendThenThePaneThenTheStrip) {
    const ShrinkRow& row = GetParam();
    const ModeWords words(Mode::code);
    for (const bool wholeScale : {false, true}) {
        const CanvasLayout l = chooseLayout(640, 480, row.room, wholeScale, 8);
        const std::string name =
            std::to_string(row.room.w) + "x" + std::to_string(row.room.h) + (wholeScale ? " window" : " full screen");
        expectSound(l, row.room, wholeScale, name);
        EXPECT_STREQ(placeName(l.place), placeName(row.place)) << name;
        EXPECT_EQ(l.legend, row.legend) << name;
        EXPECT_EQ(l.codeColumns > 0, row.pane) << name;
    }
}

// clang-format off
const ShrinkRow shrinkRows[] = {
    {{952, 580}, StripPlace::below,     true,  true},
    {{952, 540}, StripPlace::below,     false, true},
    {{952, 500}, StripPlace::underCode, false, true},
    {{900, 560}, StripPlace::beside,    true,  false},
    {{800, 550}, StripPlace::below,     false, false},
    {{660, 500}, StripPlace::dropped,   false, false},
    {{640, 480}, StripPlace::dropped,   false, false},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Rooms, GivingWay, testing::ValuesIn(shrinkRows),
                         [](const testing::TestParamInfo<ShrinkRow>& row) {
                             return std::to_string(row.param.room.w) + "x" + std::to_string(row.param.room.h);
                         });

// With the strip dropped the screen keeps its marks and the overlay, and the program is told that
// the legend is not shown; a strip with room for the legend says so.
TEST(SmallDisplay, ADroppedStripKeepsTheMarksAndTellsTheLegendIsGone) {
    const ModeWords words(Mode::console);
    ScreenOptions o;
    o.width = 640, o.height = 480, o.backend = Backend::headless;
    ASSERT_EQ(configureScreen(o).reason, "");
    int driver = DETECT, mode = 0;
    initgraph(driver, mode, "");
    Composer& composer = programComposer();
    composerOpen(composer, 640, 480, chooseLayout(640, 480, {3840, 2160}, false, 16));
    EXPECT_TRUE(viewShowsLegend());
    composerClose(composer);
    const CanvasLayout dropped = chooseLayout(640, 480, {640, 480}, false, 16);
    ASSERT_EQ(dropped.place, StripPlace::dropped);
    composerOpen(composer, 640, 480, dropped);
    EXPECT_FALSE(viewShowsLegend());
    EXPECT_FALSE(viewShowsCode());
    EXPECT_TRUE(composerShowsMarks(composer));
    composer.view.content.overlay = {{{"help", 15}}};
    composerMark(composer, {600, 400, 600, 400}, 4, true);
    composeCanvas(composer, graphicsState().screen);
    EXPECT_EQ(composer.canvas.width, 640);
    EXPECT_EQ(composer.canvas.at(600, 400), lightVariant(4)) << "the waiting point shows";
    int lit = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) lit += composer.canvas.at(x, y) == 15;
    EXPECT_GT(lit, 0) << "the overlay's words show over the screen";
    composer.view.content.overlay = {};
    composerClose(composer);
    closegraph();
}

}  // namespace
