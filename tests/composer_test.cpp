// The composed canvas: the strip's text in every state, the waiting points over the screen,
// the dirty box against every pixel that changed, the plain view, the layout's readable text,
// and the screen left as it was. The viewer calls of viewer.h are checked on a headless screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "clock.h"
#include "composer.h"
#include "fills.h"
#include "graph.h"
#include "graphics_state.h"
#include "key_help.h"
#include "layout.h"
#include "panel_status.h"
#include "screen_config.h"
#include "viewer.h"

namespace {

// The program's words in the program composer, so that the layouts have the strip's shape.
void installWords() { viewBeginWords(mainTitle, keyHelp()); }

// What the viewer is handed for a board of statuses.
ViewState stateOf(const StatusBoard& board) { return ViewState{viewContentOf(board), false}; }

// All rows of the strip as strings.
std::vector<std::string> lines(const StatusBoard& view, int columns) {
    std::vector<std::string> text;
    for (const StripRow& row : stripText(stateOf(view), columns)) text.push_back(stripRowString(row));
    return text;
}

std::string windowTitleText(const StatusBoard& view) { return windowTitleText(stateOf(view)); }

std::string joined(const std::vector<std::string>& text) {
    std::string all;
    for (const std::string& line : text) all += line + "\n";
    return all;
}

StatusBoard sampleView() {
    installWords();
    StatusBoard view;
    view.title = mainTitle;
    view.keys = keyHelp();
    const char* names[] = {"", "recursive", "queue", "stack", "spans"};
    for (int p = 1; p <= 4; ++p) {
        PanelStatus& s = view.panels[static_cast<std::size_t>(p)];
        s.shortName = names[p];
        s.state = p < 2 ? FillState::done : p == 2 ? FillState::running : FillState::waiting;
        s.steps = 1000 * p + 1;
        s.painted = 100 * p + 2;
        s.reads = 10000 * p + 3;
        s.waiting = 10 * p + 4;
        s.peakWaiting = 10 * p + 5;
        s.pacedMs = 1500.0 * p;
        s.ownMs = 1500.0 * p;
    }
    view.panels[1].heldMs = 370000.0;  // a pause held the recursive fill
    view.activePanel = 2;
    return view;
}

TEST(Strip, EachPanelRowSaysNameStateAndCounts) {
    struct Case {
        FillState state;
        const char* word;
    };
    const Case cases[] = {{FillState::waiting, "not started"},
                          {FillState::running, "running"},
                          {FillState::paused, "paused"},
                          {FillState::done, "done"}};
    for (const Case& c : cases) {
        StatusBoard view = sampleView();
        view.panels[2].state = c.state;
        const std::vector<std::string> text = lines(view, 78);
        ASSERT_EQ(text.size(), static_cast<std::size_t>(stripRowCount(78)));
        EXPECT_EQ(text[0], "  fill       state        steps    painted   reads  waiting   peak   time+held");
        const std::string state = c.word + std::string(11 - std::string(c.word).size(), ' ');
        EXPECT_EQ(text[2], "\x10 queue      " + state + "   2001     202 px   20003       24     25       3.0 s")
            << "the active panel is marked\n"
            << joined(text);
        EXPECT_EQ(text[1], "  recursive  done          1001     102 px   10003       14     15   1.5+370 s");
        EXPECT_EQ(text[4], "  spans      not started   4001  402 spans   40003       44     45       6.0 s")
            << "the span fill counts spans";
    }
}

// The state column says how the schedule holds each fill under way: a pause holds every one (a
// race's space pauses all four, though one fill took it), step mode steps every one; a fill not
// started or done keeps its word.
TEST(Strip, TheStateColumnSaysHowEveryFillUnderWayIsHeld) {
    struct Case {
        bool step;
        int pausedPanel;  // 0: none
        const char* words[5];
    };
    const Case cases[] = {
        {false, 0, {"", "done", "running", "running", "not started"}},
        {false, 2, {"", "done", "paused", "paused", "not started"}},
        {false, 3, {"", "done", "paused", "paused", "not started"}},
        {true, 0, {"", "done", "stepping", "stepping", "not started"}},
        {true, 2, {"", "done", "stepping", "stepping", "not started"}},
    };
    for (const Case& c : cases) {
        StatusBoard view = sampleView();
        view.panels[3].state = FillState::running;  // a race: panels 2 and 3 under way
        view.stepMode = c.step;
        if (c.pausedPanel) view.panels[static_cast<std::size_t>(c.pausedPanel)].state = FillState::paused;
        const std::vector<std::string> text = lines(view, 78);
        for (int p = 1; p <= 4; ++p) {
            const std::string state = text[static_cast<std::size_t>(p)].substr(13, 12);
            EXPECT_EQ(state, c.words[p] + std::string(12 - std::string(c.words[p]).size(), ' '))
                << "panel " << p << ", step " << c.step << ", paused panel " << c.pausedPanel << "\n"
                << joined(text);
        }
    }
}

// The keys line names the mode and lists only the keys that work in it; step mode wins over a
// pause (a key is a step there), the end over both.
TEST(Strip, KeysLineNamesTheModeAndOnlyItsKeys) {
    struct Case {
        const char* speed;
        bool step, paused, finished;
        const char* line;
    };
    const Case cases[] = {
        {"1", false, false, false, "  running   speed 1   space pause   + faster   - slower   Ctrl+C quit"},
        {"1/8", true, false, false, "  stepping   speed 1/8   any key: one step   g go on   Ctrl+C quit"},
        {"1/8", true, true, false, "  stepping   speed 1/8   any key: one step   g go on   Ctrl+C quit"},
        {"2", false, true, false, "  paused   speed 2   any other key: resume   + - speed   Ctrl+C quit"},
        {"max", false, false, true, "  done   speed max   any key leave"},
        {"max", true, true, true, "  done   speed max   any key leave"},
    };
    for (const Case& c : cases) {
        StatusBoard view = sampleView();
        view.speed = c.speed, view.stepMode = c.step, view.finished = c.finished;
        if (c.paused) view.panels[2].state = FillState::paused;
        EXPECT_EQ(lines(view, 78)[5], c.line);
    }
    // The console's keys line: its own keys for the end and for quitting.
    StatusBoard console = sampleView();
    console.keys = keyHelp(true);
    console.finished = true;
    EXPECT_EQ(lines(console, 78)[5], "  done   speed 1   b back   Home first   r replay   p predict   y be it");
    EXPECT_EQ(lines(console, 78)[6], "  w words   ? keys   q quit");
    console.finished = false, console.stepMode = true;
    EXPECT_EQ(lines(console, 78)[5], "  stepping   speed 1   n step   i small step   g go on   x next   b back");
    EXPECT_EQ(lines(console, 78)[6], "  Home End first, end   r restart   p predict   y be it   w words   ? keys");
    EXPECT_EQ(lines(console, 78)[7], "  q quit");
    // Every console key in each mode where it acts: b, Home and End, x, i, p, y and w while running
    // and paused too.
    console.stepMode = false;
    EXPECT_EQ(lines(console, 78)[5], "  running   speed 1   space pause   s step   i small step   x next   b back");
    EXPECT_EQ(lines(console, 78)[6], "  Home End first, end   + - speed   r restart   p predict   y be it   w words");
    EXPECT_EQ(lines(console, 78)[7], "  ? keys   q quit");
    console.panels[2].state = FillState::paused;
    EXPECT_EQ(lines(console, 78)[5], "  paused   speed 1   space go on   n step   i small step   x next   b back");
    EXPECT_EQ(lines(console, 78)[6], "  Home End first, end   + - speed   r restart   p predict   y be it   w words");
}

// The legend says what the marks mean and what waits in each fill, and gives each panel's
// caption in English, under the fill's short name; the code names are the window title's.
TEST(Strip, TheLegendExplainsTheMarksAndTheFills) {
    const std::vector<std::string> text = lines(sampleView(), 78);
    ASSERT_EQ(text.size(), 11u);
    EXPECT_EQ(text[7], "  painted solid   last step ringed   walls edged dark grey");
    EXPECT_EQ(text[8], "  waiting light:   call chain   queue   stack   open spans");
    EXPECT_EQ(text[9], "  recursive: recursive, pixel by pixel   queue: pixel by pixel, with a queue");
    EXPECT_EQ(text[10], "  stack: pixel by pixel, with a stack   spans: recursive, span by span");
    // A strip too narrow for an item breaks it between its parts, never inside one.
    const std::vector<std::string> narrow = lines(sampleView(), 30);
    const std::string all = joined(narrow);
    EXPECT_NE(all.find("\n  queue:\n  pixel by pixel, with a queue\n"), std::string::npos) << all;
    EXPECT_EQ(lines(sampleView(), 78).size(), stripText(stateOf(sampleView()), 78, false).size() + 4)
        << "without the legend, its rows go";
}

// A strip narrower than the table shows a card per panel, two side by side where they fit; no
// value is lost, no row is longer than the strip, and the row count never depends on the state.
TEST(Strip, NarrowStripsShowCardsWithoutLosingAnything) {
    for (const int columns : {78, 50, 40, 30}) {
        for (const bool finished : {false, true}) {
            StatusBoard view = sampleView();
            view.finished = finished;
            view.stepMode = true;
            view.speed = "1/64";
            const std::vector<std::string> text = lines(view, columns);
            EXPECT_EQ(text.size(), static_cast<std::size_t>(stripRowCount(columns))) << columns;
            const std::string all = joined(text);
            for (const std::string& line : text) EXPECT_LE(line.size(), static_cast<std::size_t>(columns)) << all;
            for (const char* word :
                 {"recursive", "20003", "402 spans", "25", "6.0 s", "1.5+370 s", "peak", "reads", "speed 1/64",
                  "walls edged dark grey", "open spans", "pixel by pixel, with a stack"})
                EXPECT_NE(all.find(word), std::string::npos) << word << " at " << columns << ":\n" << all;
            EXPECT_NE(all.find(finished ? "any key leave" : "g go on"), std::string::npos) << all;
        }
    }
}

TEST(Strip, ACardHoldsOnePanelDownItsRows) {
    const std::vector<std::string> oneCard = lines(sampleView(), 30);
    const std::vector<std::string> expected = {
        "\x10 queue      running",  "  steps             2001", "  painted         202 px", "  reads            20003",
        "  waiting             24", "  peak                25", "  time+held        3.0 s"};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(oneCard[8 + i], expected[i]) << joined(oneCard);
    const std::vector<std::string> twoCards = lines(sampleView(), 50);
    EXPECT_EQ(twoCards[0], "  recursive  done         \x10 queue      running") << joined(twoCards);
    EXPECT_EQ(twoCards[8], "  stack      not started    spans      not started") << joined(twoCards);
}

// While the scene editor runs, the keys line says what the mouse does, in no more rows than the
// strip always has, and the table names the fills, none of which has begun; the title carries
// the editor's whole line.
TEST(Strip, TheEditorsButtonsReplaceTheKeys) {
    StatusBoard view = sampleView();
    view.editing = true;
    view.editHelp = "edit: left draw, right erase, middle start, Enter run; start 100,80";
    EXPECT_EQ(lines(view, 78)[5], "  editing   left draw   right erase   middle start   c clear   u undo");
    EXPECT_EQ(lines(view, 78)[6], "  Enter run");
    StatusBoard fresh;  // as the editor starts: no fill has reported
    fresh.keys = keyHelp();
    fresh.editing = true;
    const std::vector<std::string> before = lines(fresh, 78);
    EXPECT_EQ(before[1], "  recursive  not started      0       0 px       0        0      0       0.0 s");
    EXPECT_EQ(before[4], "  spans      not started      0    0 spans       0        0      0       0.0 s");
    for (const int columns : {78, 50, 40, 30, 20}) {
        const std::vector<std::string> text = lines(view, columns);
        EXPECT_EQ(text.size(), static_cast<std::size_t>(stripRowCount(columns))) << columns;
        for (const char* word : {"left draw", "right erase", "middle start", "Enter run"})
            EXPECT_NE(joined(text).find(word), std::string::npos) << word << " at " << columns;
    }
    EXPECT_EQ(windowTitleText(view), "Fest\xC3\xB4 program - " + view.editHelp);
}

TEST(Strip, TitleNamesTheActiveFillAndItsState) {
    StatusBoard view = sampleView();
    EXPECT_EQ(windowTitleText(view), "Fest\xC3\xB4 program - fillByQueue: running") << "the code name";
    view.panels[2].name = "fillByQueue";
    view.panels[2].state = FillState::paused;
    EXPECT_EQ(windowTitleText(view), "Fest\xC3\xB4 program - fillByQueue: paused");
    view.stepMode = true;
    EXPECT_EQ(windowTitleText(view), "Fest\xC3\xB4 program - fillByQueue: stepping");
    view.stepMode = false;
    view.activePanel = 0;
    EXPECT_EQ(windowTitleText(view), "Fest\xC3\xB4 program");
    view.finished = true;
    EXPECT_EQ(windowTitleText(view), "Fest\xC3\xB4 program - done");
}

// WCAG's relative luminance of a palette colour, and the contrast of two.
double luminance(int index) {
    const PaletteColour c = paletteColour(index);
    const auto linear = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}
double contrast(int a, int b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void collectColours(std::set<int>& colours, const std::vector<ViewItem>& items) {
    for (const ViewItem& item : items)
        for (const ViewText& part : item) colours.insert(part.colour);
}

// Every text of the strip, in every mode and every state of the fills, reads against the
// strip's black at 4.5:1 or more.
TEST(Strip, EveryTextContrastsWithItsBackgroundAtLeastFourAndAHalfToOne) {
    EXPECT_LT(contrast(1, 0), 4.5) << "the check tells the queue's blue from a readable colour";
    EXPECT_LT(contrast(9, 0), 4.5) << "and its light blue";
    std::set<int> colours;
    for (const FillState state : {FillState::waiting, FillState::running, FillState::paused, FillState::done}) {
        for (std::size_t mode = 0; mode < stripModeCount; ++mode) {
            StatusBoard view = sampleView();
            for (PanelStatus& p : view.panels) p.state = state;
            view.stepMode = mode == 1, view.editing = mode == 2, view.finished = mode == 3;
            view.activePanel = mode == 4 ? 0 : 2;
            const ViewContent content = viewContentOf(view);
            for (const ViewColumn& column : content.columns) colours.insert(column.header.colour);
            for (const ViewRow& row : content.rows) {
                colours.insert(row.labelColour);
                for (const ViewText& cell : row.cells) colours.insert(cell.colour);
            }
            collectColours(colours, content.keys);
            for (const auto& line : content.keysToFit) collectColours(colours, line);
            for (const auto& line : content.legend) collectColours(colours, line);
        }
    }
    colours.insert(stepMarkColour);  // the legend's word for it is in its colour
    for (const int colour : colours) EXPECT_GE(contrast(colour, 0), 4.5) << "palette colour " << colour;
}

// A screen of 16x12 with a pattern, and a composer over it.
struct Scene {
    Framebuffer screen;
    Composer composer;
    StatusBoard board = sampleView();
    explicit Scene(const CanvasLayout& layout) {
        screen.resize(layout.screen.w, layout.screen.h);
        for (int y = 0; y < screen.height; ++y)
            for (int x = 0; x < screen.width; ++x)
                screen.set(x, y, static_cast<std::uint8_t>((x + y) % 3 == 0 ? 4 : 0));
        composer.view = stateOf(board);
        composerOpen(composer, screen.width, screen.height, layout);
    }
    // The board's words handed over, as the viewer calls do.
    void changed() {
        composer.view = stateOf(board);
        composer.viewChanged = true;
    }
    std::uint8_t shown(int x, int y) const {
        const CanvasLayout& l = composer.layout;
        return composer.canvas.at(l.screen.x + x, l.screen.y + y);
    }
};

CanvasLayout smallLayout() {
    installWords();
    return stripLayout(320, 200, StripPlace::below, 1, 0);
}

TEST(Canvas, MarksShowInTheLightColourUntilEveryMarkIsRemoved) {
    Scene scene(smallLayout());
    composeCanvas(scene.composer, scene.screen);
    ASSERT_EQ(scene.shown(3, 0), 4);
    composerMark(scene.composer, {3, 0, 3, 0}, 4, true);
    composerMark(scene.composer, {3, 0, 3, 0}, 4, true);    // the same point waits twice
    composerMark(scene.composer, {10, 5, 12, 9}, 1, true);  // a band
    composeCanvas(scene.composer, scene.screen);
    EXPECT_EQ(scene.shown(3, 0), 12) << "light red over red";
    EXPECT_EQ(scene.shown(11, 7), 9) << "light blue inside the band";
    EXPECT_EQ(scene.shown(13, 7), scene.screen.at(13, 7)) << "beside the band";
    composerMark(scene.composer, {3, 0, 3, 0}, 4, false);
    composerMark(scene.composer, {10, 5, 12, 9}, 1, false);
    composeCanvas(scene.composer, scene.screen);
    EXPECT_EQ(scene.shown(3, 0), 12) << "one mark is left";
    EXPECT_EQ(scene.shown(11, 7), scene.screen.at(11, 7)) << "band removed";
    composerMark(scene.composer, {3, 0, 3, 0}, 4, false);
    composeCanvas(scene.composer, scene.screen);
    EXPECT_EQ(scene.shown(3, 0), 4);
}

// Every pixel that differs between two compositions lies in the box that the second returned.
TEST(Canvas, TheChangedBoxCoversEveryChangedPixel) {
    struct Case {
        const char* name;
        void (*change)(Scene&);
    };
    const Case cases[] = {
        {"a screen pixel", [](Scene& s) { s.screen.set(7, 5, 14); }},
        {"two far screen pixels", [](Scene& s) { s.screen.set(0, 0, 14), s.screen.set(319, 199, 14); }},
        {"two panels' pixels by turns",
         [](Scene& s) {
             s.screen.set(0, 0, 14);
             s.screen.settleDirty();
             s.screen.set(319, 199, 14);
         }},
        {"marks far apart",
         [](Scene& s) {
             composerMark(s.composer, {5, 6, 5, 6}, 2, true);
             composerMark(s.composer, {300, 190, 300, 190}, 2, true);
         }},
        {"a mark",
         [](Scene& s) {
             composerMark(s.composer, {5, 6, 5, 6}, 2, true);
         }},
        {"a band",
         [](Scene& s) {
             composerMark(s.composer, {100, 10, 102, 150}, 2, true);
         }},
        {"a step counted", [](Scene& s) { s.board.panels[2].steps = 123456, s.changed(); }},
        {"a state", [](Scene& s) { s.board.panels[3].state = FillState::paused, s.changed(); }},
        {"the end", [](Scene& s) { s.board.finished = true, s.changed(); }},
        {"a pixel and the speed", [](Scene& s) { s.screen.set(300, 2, 1), s.board.speed = "64", s.changed(); }},
        {"nothing", [](Scene&) {}},
    };
    for (const Case& c : cases) {
        Scene scene(smallLayout());
        composeCanvas(scene.composer, scene.screen);
        const std::vector<std::uint8_t> before = scene.composer.canvas.pixels;
        c.change(scene);
        const CanvasChange change = composeCanvas(scene.composer, scene.screen);
        const PixelBox box = change.bounds();
        // What a back end draws: the screen's parts, the strip's box, the code's.
        std::vector<PixelBox> drawn(change.screenParts.begin(), change.screenParts.end());
        drawn.push_back(change.strip);
        drawn.push_back(change.code);
        const auto inside = [](const PixelBox& b, int x, int y) {
            return x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2;
        };
        const Framebuffer& canvas = scene.composer.canvas;
        int changed = 0;
        for (int y = 0; y < canvas.height; ++y) {
            for (int x = 0; x < canvas.width; ++x) {
                if (canvas.at(x, y) == before[static_cast<std::size_t>(y) * canvas.width + x]) continue;
                ++changed;
                EXPECT_TRUE(inside(box, x, y)) << c.name << ": (" << x << ", " << y << ") outside the box";
                EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const PixelBox& b) { return inside(b, x, y); }))
                    << c.name << ": (" << x << ", " << y << ") in none of the parts drawn";
            }
        }
        if (std::string(c.name) == "two panels' pixels by turns" || std::string(c.name) == "marks far apart") {
            EXPECT_EQ(change.screenParts.count, 2) << c.name << ": the two are drawn apart";
        }
        EXPECT_EQ(changed == 0, std::string(c.name) == "nothing") << c.name << ": " << changed << " pixels";
        if (std::string(c.name) == "nothing") {
            EXPECT_TRUE(box.empty());
        }
        EXPECT_FALSE(composerPending(scene.composer, scene.screen)) << c.name;
    }
}

// A step's pixel and a count in the strip come as two boxes, not as one over most of the canvas.
TEST(Canvas, ScreenAndStripChangesComeApart) {
    Scene scene(smallLayout());
    composeCanvas(scene.composer, scene.screen);
    scene.screen.set(7, 5, 14);
    scene.board.panels[2].steps = 7;
    scene.changed();
    const CanvasChange change = composeCanvas(scene.composer, scene.screen);
    const PixelRect& at = scene.composer.layout.screen;
    EXPECT_EQ(change.screen(), (PixelBox{at.x + 7, at.y + 5, at.x + 7, at.y + 5}));
    EXPECT_FALSE(change.strip.empty());
    EXPECT_GE(change.strip.y1, scene.composer.layout.strip.y) << "the strip's box stays in the strip";
}

// By the paced clock: new counts wait until 100 ms after the strip was last drawn (the view
// stays changed meanwhile, so a later composition draws them); a new state is drawn at once.
TEST(Canvas, TheStripsCountsWaitForTheIntervalItsStatesDoNot) {
    Scene scene(smallLayout());
    composeCanvas(scene.composer, scene.screen, 1000000);
    struct Step {
        std::uint64_t atUs;
        bool newState;
        bool drawn;
    };
    const Step steps[] = {
        {1015000, false, false}, {1099999, false, false}, {1100000, false, true}, {1115000, false, false},
        {1130000, true, true},   {1145000, false, false}, {900000, false, true},  // a clock that went back does not hold the strip
    };
    long count = 7;
    for (const Step& step : steps) {
        scene.board.panels[2].steps = ++count;
        if (step.newState) scene.board.panels[2].state = FillState::paused;
        scene.changed();
        const CanvasChange change = composeCanvas(scene.composer, scene.screen, step.atUs);
        EXPECT_EQ(!change.strip.empty(), step.drawn) << "at " << step.atUs << " us";
        EXPECT_EQ(scene.composer.viewChanged, !step.drawn) << "at " << step.atUs << " us";
        EXPECT_EQ(composerPending(scene.composer, scene.screen), !step.drawn);
    }
}

// A paced fill's counts change at every step; a row marked stale is made from the source only
// when the strip is drawn, once per interval, and the strip then shows the newest counts.
StatusBoard sourceBoard;
int sourceCalls = 0;
ViewRow boardRow(int panel) {
    ++sourceCalls;
    return viewContentOf(sourceBoard).rows[static_cast<std::size_t>(panel)];
}

TEST(Canvas, AStaleRowIsMadeOnlyWhenTheStripIsDrawn) {
    Scene scene(smallLayout());
    sourceBoard = scene.board;
    sourceCalls = 0;
    scene.composer.view.rowSource = boardRow;
    composeCanvas(scene.composer, scene.screen, 1000000);
    int drawn = 0;
    for (std::uint64_t atUs = 1015000; atUs <= 1300000; atUs += 15000) {
        sourceBoard.panels[2].steps = static_cast<long>(atUs / 1000);  // 1015, 1030, ...
        scene.composer.view.staleRows[2] = true;
        scene.composer.viewChanged = true;
        scene.screen.set(static_cast<int>(atUs / 15000 % 300), 3, 14);  // the step's pixel
        drawn += composeCanvas(scene.composer, scene.screen, atUs).strip.empty() ? 0 : 1;
    }
    EXPECT_EQ(drawn, 2) << "at 1.105 s and 1.21 s";
    EXPECT_EQ(sourceCalls, drawn) << "the row is made for each drawing of the strip, not at each step";
    composeCanvas(scene.composer, scene.screen, 1400000);
    std::string strip;
    for (const StripRow& row : scene.composer.shownText) strip += stripRowString(row) + "\n";
    EXPECT_NE(strip.find("1300"), std::string::npos) << "the newest count is shown:\n" << strip;
    EXPECT_FALSE(scene.composer.view.staleRows[2]);
}

// In a race the active panel moves at every turn: the mark that shows it waits for the
// interval like the counts, so the strip is not redrawn at every turn.
TEST(Canvas, TheActivePanelsMarkWaitsForTheInterval) {
    Scene scene(smallLayout());
    composeCanvas(scene.composer, scene.screen, 1000000);
    const int drawnFirst = scene.board.activePanel;
    const struct {
        std::uint64_t atUs;
        int panel;
        bool drawn;
    } turns[] = {{1000000, drawnFirst % 4 + 1, false},
                 {1015000, (drawnFirst + 1) % 4 + 1, false},
                 {1099999, drawnFirst % 4 + 1, false},
                 {1100000, (drawnFirst + 2) % 4 + 1, true},
                 {1100000, drawnFirst % 4 + 1, false}};
    for (const auto& turn : turns) {
        scene.board.activePanel = turn.panel;
        scene.changed();
        const CanvasChange change = composeCanvas(scene.composer, scene.screen, turn.atUs);
        EXPECT_EQ(!change.strip.empty(), turn.drawn) << "at " << turn.atUs << " us";
    }
}

TEST(Canvas, TheFirstCompositionDrawsItAllAndTheScreenStaysAsItWas) {
    Scene scene(smallLayout());
    composerMark(scene.composer, {0, 0, 319, 199}, 1, true);
    const std::vector<std::uint8_t> screenBefore = scene.screen.pixels;
    const PixelBox box = composeCanvas(scene.composer, scene.screen).bounds();
    EXPECT_EQ(box, (PixelBox{0, 0, scene.composer.canvas.width - 1, scene.composer.canvas.height - 1}));
    EXPECT_EQ(scene.screen.pixels, screenBefore) << "marks and strip are never written into the screen";
    EXPECT_FALSE(scene.screen.isDirty()) << "the composition took the screen's changes";
    bool stripHasText = false;
    const PixelRect strip = scene.composer.layout.strip;
    for (int y = strip.y; y < strip.y + strip.h; ++y)
        for (int x = strip.x; x < strip.x + strip.w; ++x) stripHasText |= scene.composer.canvas.at(x, y) != 0;
    EXPECT_TRUE(stripHasText);
}

// Laid out again for another room (the strip moved beside the screen, a help box shown), the
// next composition draws the new canvas whole: the same pixels as a composer opened in that
// layout with the same marks, walls and words, and the screen untouched.
TEST(Canvas, ARelayoutDrawsTheCanvasAsAComposerOpenedInThatLayout) {
    Scene moved(smallLayout());
    Scene fresh(stripLayout(320, 200, StripPlace::beside, 1, 40));
    for (Scene* scene : {&moved, &fresh}) {
        scene->board.overlay = {{{"a box over the screen", 15}}};
        scene->changed();
        composerMarkWalls(scene->composer, scene->screen, {0, 0, 319, 199});
        composerMark(scene->composer, {30, 40, 35, 44}, 1, true);
    }
    composeCanvas(moved.composer, moved.screen);  // shown below first
    const std::vector<std::uint8_t> screenBefore = moved.screen.pixels;
    composerRelayout(moved.composer, fresh.composer.layout);
    const PixelBox box = composeCanvas(moved.composer, moved.screen).bounds();
    composeCanvas(fresh.composer, fresh.screen);
    EXPECT_EQ(box, (PixelBox{0, 0, moved.composer.canvas.width - 1, moved.composer.canvas.height - 1}));
    ASSERT_EQ(moved.composer.canvas.width, fresh.composer.canvas.width);
    ASSERT_EQ(moved.composer.canvas.height, fresh.composer.canvas.height);
    EXPECT_EQ(moved.composer.canvas.pixels, fresh.composer.canvas.pixels);
    EXPECT_EQ(moved.shown(32, 42), 9) << "the waiting band kept";
    EXPECT_EQ(moved.screen.pixels, screenBefore);
}

// Walls marked before the fills: a wall pixel beside a black one shows in the walls' dark grey,
// one walled in on all sides in its own colour; paint of the walls' colour, which comes later,
// shows as it is, so that walls and paint can be told apart. The screen is only read, and marks
// still show over the outline.
TEST(Canvas, WallEdgesShowDarkGreyAndPaintAfterThemDoesNot) {
    Scene scene(smallLayout());
    for (int y = 0; y < scene.screen.height; ++y)
        for (int x = 0; x < scene.screen.width; ++x) scene.screen.set(x, y, 0);
    for (int y = 10; y <= 14; ++y)
        for (int x = 20; x <= 24; ++x) scene.screen.set(x, y, 2);  // a green wall block
    const std::vector<std::uint8_t> before = scene.screen.pixels;
    composerMarkWalls(scene.composer, scene.screen, {0, 0, 319, 199});
    EXPECT_EQ(scene.screen.pixels, before) << "the screen is only read";
    for (int x = 40; x <= 44; ++x) scene.screen.set(x, 12, 2);  // paint of the walls' colour, later
    composerMark(scene.composer, {24, 14, 24, 14}, 1, true);
    composeCanvas(scene.composer, scene.screen);
    EXPECT_EQ(scene.shown(20, 12), 8) << "an edge: dark grey";
    EXPECT_EQ(scene.shown(22, 10), 8);
    EXPECT_EQ(scene.shown(22, 12), 2) << "walled in: its own colour";
    EXPECT_EQ(scene.shown(19, 12), 0) << "black stays black";
    EXPECT_EQ(scene.shown(42, 12), 2) << "paint after the marking";
    EXPECT_EQ(scene.shown(24, 14), 9) << "a waiting point over the outline";
}

// In every panel a wall's outline and the points waiting beside it are told apart: the edge's
// mark is one that no fill's waiting points, no paint and no step's mark take.
TEST(Canvas, WallEdgesAndWaitingPointsNeverShareAColour) {
    for (const FillEntry& fill : fillTable) {
        Scene scene(smallLayout());
        for (int y = 0; y < scene.screen.height; ++y)
            for (int x = 0; x < scene.screen.width; ++x) scene.screen.set(x, y, 0);
        const auto colour = static_cast<std::uint8_t>(fill.colour);
        for (int x = 20; x <= 30; ++x) scene.screen.set(x, 10, colour);  // a wall one pixel thin
        composerMarkWalls(scene.composer, scene.screen, {0, 0, 319, 199});
        scene.screen.set(25, 11, colour);  // painted, and waiting beside the wall
        composerMark(scene.composer, {25, 11, 25, 11}, colour, true);
        composeCanvas(scene.composer, scene.screen);
        const std::uint8_t edge = scene.shown(25, 10), waiting = scene.shown(25, 11);
        EXPECT_NE(edge, waiting) << fill.name << ": the wall's outline looks like its waiting points";
        for (const FillEntry& other : fillTable) {
            EXPECT_NE(edge, lightVariant(other.colour)) << fill.name << " against " << other.name;
            EXPECT_NE(edge, other.colour) << fill.name << ": an edge looks like paint of " << other.name;
        }
        EXPECT_NE(edge, stepMarkColour);
        EXPECT_NE(edge, 0) << fill.name << ": the outline is not shown";
    }
}

// The plain view keeps no outline, and the viewer call leaves the framebuffer as it was.
TEST(Viewer, WallOutlinesAreNeitherInThePlainViewNorInTheScreen) {
    Scene plain(plainLayout(320, 200));
    composerMarkWalls(plain.composer, plain.screen, {0, 0, 319, 199});
    composeCanvas(plain.composer, plain.screen);
    EXPECT_EQ(plain.composer.canvas.pixels, plain.screen.pixels);
    ScreenOptions o;
    o.width = 320, o.height = 200, o.backend = Backend::headless;
    ASSERT_EQ(configureScreen(o).reason, "");
    int driver = DETECT, mode = 0;
    initgraph(driver, mode, "");
    Composer& composer = programComposer();
    composerOpen(composer, 320, 200, smallLayout());
    setcolor(4);
    rectangle(10, 10, 50, 50);
    const std::vector<std::uint8_t> before = graphicsState().screen.pixels;
    viewMarkWalls(0, 0, 319, 199);
    EXPECT_EQ(graphicsState().screen.pixels, before);
    EXPECT_EQ(getpixel(10, 10), 4u);
    composeCanvas(composer, graphicsState().screen);
    EXPECT_EQ(composer.canvas.at(composer.layout.screen.x + 10, composer.layout.screen.y + 30), wallEdgeColour);
    composerClose(composer);
    closegraph();
}

TEST(Canvas, ThePlainViewIsExactlyTheScreen) {
    Scene scene(plainLayout(320, 200));
    EXPECT_FALSE(composerShowsMarks(scene.composer));
    composerMark(scene.composer, {3, 0, 3, 0}, 4, true);
    scene.board.panels[1].steps = 9;
    scene.changed();
    composeCanvas(scene.composer, scene.screen);
    EXPECT_EQ(scene.composer.canvas.width, 320);
    EXPECT_EQ(scene.composer.canvas.height, 200);
    EXPECT_EQ(scene.composer.canvas.pixels, scene.screen.pixels);
}

// At every screen size larger than a 1920x1080 desktop, full screen there shows the strip's glyphs
// at least 16 pixels high; one that the desktop holds shows at its own size or larger, the glyphs
// at least the font's own size (16 pixels for 640x480), and where nothing fits beside it (a
// 1920x1080 screen) without the strip. The screen and the strip lie apart inside the canvas.
TEST(CanvasLayout, TextIsReadableFullScreenAtEverySize) {
    installWords();
    const PixelSize desktop{1920, 1080};
    for (const PixelSize size : {PixelSize{320, 200}, PixelSize{640, 480}, PixelSize{800, 600}, PixelSize{1920, 1080},
                                 PixelSize{7680, 4320}, PixelSize{320, 4320}, PixelSize{7680, 200}}) {
        const CanvasLayout l = chooseLayout(size.w, size.h, desktop, false, 16);
        const std::string name = std::to_string(size.w) + "x" + std::to_string(size.h);
        const Scale scale = fitScale(l.width, l.height, desktop, false);
        const bool held = size.w <= desktop.w && size.h <= desktop.h;
        EXPECT_TRUE(!held || scale.num >= scale.den) << name << ": the screen under its own size";
        if (l.place == StripPlace::dropped) {
            EXPECT_TRUE(held) << name;
            EXPECT_EQ(l.width, size.w) << name << ": the screen alone";
            EXPECT_EQ(l.height, size.h) << name;
            continue;
        }
        EXPECT_GE(8 * l.fontScale * scale.num, (held ? 8 : 16) * scale.den) << name;
        EXPECT_EQ(l.screen.w, size.w) << name;
        EXPECT_EQ(l.screen.h, size.h) << name;
        EXPECT_TRUE(l.screen.x >= 0 && l.screen.y >= 0 && l.screen.x + l.screen.w <= l.width &&
                    l.screen.y + l.screen.h <= l.height)
            << name;
        EXPECT_TRUE(l.strip.x + l.strip.w <= l.width && l.strip.y + l.strip.h <= l.height) << name;
        const bool apart = l.strip.x >= l.screen.x + l.screen.w || l.strip.y >= l.screen.y + l.screen.h;
        EXPECT_TRUE(apart) << name;
        EXPECT_GE(l.rows * 10 * l.fontScale, stripRowCount(l.columns, l.legend) * 10 * l.fontScale) << name;
    }
    const CanvasLayout usual = chooseLayout(640, 480, desktop, false, 16);
    EXPECT_TRUE(usual.legend) << "the usual screen keeps its legend";
    const Scale scale = fitScale(usual.width, usual.height, desktop, false);
    EXPECT_GE(8 * usual.fontScale * scale.num, 16 * scale.den) << "and its glyphs 16 pixels high";
    EXPECT_EQ(chooseLayout(1920, 1080, desktop, false, 16).place, StripPlace::dropped);
}

TEST(CanvasLayout, TheShapeOfTheRoomDecidesBelowOrBeside) {
    installWords();
    // 640x480: the strip below fits a 1280x1200 room at scale 2 with 16-pixel glyphs...
    EXPECT_EQ(chooseLayout(640, 480, {1280, 1200}, false, 16).place, StripPlace::below);
    // ... and a wide desktop leaves room beside the screen, which then shows larger.
    EXPECT_EQ(chooseLayout(640, 480, {2560, 1080}, false, 16).place, StripPlace::beside);
    // A window of a whole scale: 640x590 at scale 1 (the table, two keys rows, the legend) fits a
    // 1024x768 desktop.
    const CanvasLayout window = chooseLayout(640, 480, {1024, 768}, true, 8);
    EXPECT_EQ(window.place, StripPlace::below);
    EXPECT_EQ(window.width, 640);
    EXPECT_EQ(window.height, 590);
    EXPECT_TRUE(window.legend);
    // 320x200 shows at scale 1 in any of them there: the most compact canvas, two cards beside.
    const CanvasLayout small = chooseLayout(320, 200, {1024, 768}, true, 8);
    EXPECT_EQ(small.place, StripPlace::beside);
    EXPECT_EQ(small.height, 260);
    // Where the legend would cost the screen a tenth of its size, it is left out.
    const CanvasLayout tiny = chooseLayout(320, 200, {1920, 1080}, false, 16);
    EXPECT_FALSE(tiny.legend);
    EXPECT_EQ(tiny.rows, stripRowCount(tiny.columns, false));
}

// The viewer calls of viewer.h on a headless screen: marks in viewport coordinates, cut to it, kept only
// while the composer is open with room for them.
TEST(Viewer, MarksAreCutToTheViewportAndKeptOnlyWhileComposing) {
    ScreenOptions o;
    o.width = 320, o.height = 200, o.backend = Backend::headless;
    ASSERT_EQ(configureScreen(o).reason, "");
    int driver = DETECT, mode = 0;
    initgraph(driver, mode, "");
    EXPECT_FALSE(viewShowsWaiting()) << "headless, nothing composes";
    Composer& composer = programComposer();
    composerOpen(composer, 320, 200, stripLayout(320, 200, StripPlace::below, 1, 0));
    EXPECT_TRUE(viewShowsWaiting());
    setviewport(100, 50, 109, 59, 1);
    viewMarkWaitingBand(-5, 2, 3, 4, 1, true);   // cut at the viewport's left
    viewMarkWaitingBand(8, 8, 30, 30, 2, true);  // cut at its right and bottom
    auto count = [&](int x, int y) { return composer.markCount[static_cast<std::size_t>(y) * 320 + x]; };
    EXPECT_EQ(count(100, 52), 1);
    EXPECT_EQ(count(103, 54), 1);
    EXPECT_EQ(count(99, 52), 0);
    EXPECT_EQ(count(109, 59), 1);
    EXPECT_EQ(count(110, 59), 0);
    EXPECT_EQ(count(109, 60), 0);
    // A headless present leaves the screen's changes to the composition (a recording's).
    setviewport(0, 0, 319, 199, 1);
    putpixel(5, 6, 14);
    delayMs(1);
    Framebuffer& screen = graphicsState().screen;
    EXPECT_TRUE(screen.isDirty());
    composeCanvas(composer, screen);
    EXPECT_FALSE(screen.isDirty());
    EXPECT_EQ(composer.canvas.at(composer.layout.screen.x + 5, composer.layout.screen.y + 6), 14);
    PanelStatus running;
    running.state = FillState::running;
    viewSetPanel(2, running);  // in its fill's words: the fill table's colour
    EXPECT_EQ(composer.view.content.rows[2].cells[0].colour, fillOfPanel(2).stripColour)
        << "the fill's strip colour, for its name in the strip";
    composerClose(composer);
    EXPECT_FALSE(viewShowsWaiting());
    viewMarkWaiting(0, 0, 1, true);  // nothing kept, nothing breaks
    closegraph();
    composer.view = ViewState{};
}

}  // namespace

namespace {
// The key help's box over the screen: drawn into the canvas only, taken away again at once.
TEST(Canvas, AnOverlayShowsOverTheScreenAndLeavesIt) {
    Scene scene(smallLayout());
    composeCanvas(scene.composer, scene.screen);
    const Framebuffer before = scene.screen;
    scene.board.overlay = consoleHelp(ConsoleMode::running);
    scene.changed();
    const CanvasChange change = composeCanvas(scene.composer, scene.screen);
    EXPECT_FALSE(change.screen().empty());
    EXPECT_EQ(scene.shown(0, 0), 0) << "the box is black";
    int lit = 0, differ = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            lit += scene.shown(x, y) == 15;
            differ += scene.shown(x, y) != scene.screen.at(x, y);
        }
    EXPECT_GT(lit, 50) << "the keys in white";
    EXPECT_GT(differ, 500);
    EXPECT_EQ(scene.screen.pixels, before.pixels) << "the screen itself is untouched";
    EXPECT_EQ(scene.shown(scene.screen.width - 1, scene.screen.height - 1),
              scene.screen.at(scene.screen.width - 1, scene.screen.height - 1));
    scene.board.overlay.clear();
    scene.changed();
    composeCanvas(scene.composer, scene.screen);
    for (int y = 0; y < scene.screen.height; ++y)
        for (int x = 0; x < scene.screen.width; ++x)
            ASSERT_EQ(scene.shown(x, y), scene.screen.at(x, y)) << "at " << x << "," << y;
}

std::string textOf(const ViewItem& item) {
    std::string text;
    for (const ViewText& part : item) text += part.text;
    return text;
}

// In every layout the legend is one key away: where the strip leaves it out, the key help's box
// carries it, below the keys or, on a screen too low for both, beside them, and every line of
// the box shows whole. Full screen and windowed on a large, a classroom and a laptop display, in
// every mode of the console (which keeps the code pane's room beside the screen).
TEST(Canvas, TheKeyHelpCarriesTheLegendWhereTheStripHasNoRoomForIt) {
    const PixelSize sizes[] = {{320, 200},   {640, 480},   {800, 600},  {1024, 768}, {1920, 1080},
                               {3840, 2160}, {7680, 4320}, {320, 4320}, {7680, 200}};
    const PixelSize displays[] = {{1920, 1080}, {1024, 768}, {1366, 768}};
    std::vector<std::pair<std::string, CanvasLayout>> layouts;
    viewBeginWords(mainTitle, keyHelp(true));
    viewReserveCode(38);
    for (const PixelSize display : displays)
        for (const bool windowed : {false, true})
            for (const PixelSize size : sizes)
                layouts.emplace_back(std::to_string(size.w) + "x" + std::to_string(size.h) + " on " +
                                         std::to_string(display.w) + "x" + std::to_string(display.h) +
                                         (windowed ? " windowed" : " full screen"),
                                     chooseLayout(size.w, size.h, display, windowed, windowed ? 8 : 16));
    // Screens too low for the keys and the legend one below the other: the legend goes beside.
    layouts.emplace_back("7680x200, strip below", stripLayout(7680, 200, StripPlace::below, 1, 0, false));
    layouts.emplace_back("1920x200, strip beside", stripLayout(1920, 200, StripPlace::beside, 1, 78, false));
    viewReserveCode(0);
    int withoutLegend = 0;
    for (const auto& [name, l] : layouts) {
        withoutLegend += l.legend ? 0 : 1;
        for (const ConsoleMode mode : {ConsoleMode::running, ConsoleMode::paused, ConsoleMode::stepping,
                                       ConsoleMode::done, ConsoleMode::editing}) {
            StatusBoard board = sampleView();
            board.keys = keyHelp(true);
            board.overlay = consoleHelp(mode);
            const ViewContent content = viewContentOf(board);
            const std::vector<ViewItem> lines = overlayLines(l, content);
            if (l.legend) {
                EXPECT_EQ(lines, content.overlay) << name << ": the strip holds the legend";
                continue;
            }
            std::string all;
            for (const ViewItem& line : lines) all += textOf(line) + "\n";
            for (const ViewItem& key : content.overlay)
                EXPECT_NE(all.find(textOf(key)), std::string::npos) << name << "\n" << all;
            for (const std::vector<ViewItem>& legendLine : content.legend)
                for (const ViewItem& item : legendLine)
                    EXPECT_NE(all.find(textOf(item)), std::string::npos)
                        << name << ": the box lacks " << textOf(item) << "\n"
                        << all;
            const OverlayPlace place = overlayPlace(l, lines);
            const int s = place.scale, w = place.box.x2 - place.box.x1 + 1, h = place.box.y2 - place.box.y1 + 1;
            for (std::size_t r = 0; r < lines.size(); ++r) {
                const int length = static_cast<int>(textOf(lines[r]).size());
                EXPECT_LE(8 * s * (length + 1), w) << name << ": line " << r << " is cut\n" << all;
                EXPECT_LE((static_cast<int>(r) + 1) * 10 * s, h) << name << ": line " << r << " is cut\n" << all;
            }
        }
    }
    EXPECT_GT(withoutLegend, 2) << "no layout but the made ones left the legend out: the table shows little";
}

// The console with the code pane, full screen at 1920x1080 (a headless recording's layout too):
// the strip has no room for the legend, and the help box shows it below the keys.
TEST(Canvas, TheHelpBoxShowsTheLegendBesideTheCodePane) {
    viewBeginWords(mainTitle, keyHelp(true));
    viewReserveCode(38);
    Scene scene(headlessLayout(640, 480, false));
    viewReserveCode(0);
    const CanvasLayout& l = scene.composer.layout;
    ASSERT_FALSE(l.legend) << "the strip keeps the legend here: the case shows nothing";
    for (int y = 0; y < scene.screen.height; ++y)
        for (int x = 0; x < scene.screen.width; ++x) scene.screen.set(x, y, 0);
    const std::vector<ViewItem> help = consoleHelp(ConsoleMode::running);
    scene.board.keys = keyHelp(true);
    scene.board.overlay = help;
    scene.changed();
    composeCanvas(scene.composer, scene.screen);
    // The rows below the keys' (and a blank one) hold the legend's glyphs, white and grey.
    const int s = overlayPlace(l, overlayLines(l, scene.composer.view.content)).scale;
    const int top = l.screen.y + static_cast<int>(help.size() + 1) * 10 * s;
    int lit = 0;
    for (int y = top; y < top + 30 * s; ++y)
        for (int x = l.screen.x; x < l.screen.x + l.screen.w; ++x) lit += scene.composer.canvas.at(x, y) != 0;
    EXPECT_GT(lit, 200) << "no legend below the keys";
}

// Where the screen is too narrow for the help (320x200), the box reaches over the code pane beside
// it, so that every line shows whole; taken away, the pane shows again as it was.
TEST(Canvas, AnOverlayWiderThanTheScreenReachesOverTheCodePane) {
    installWords();
    viewReserveCode(38);
    Scene scene(headlessLayout(320, 200, false));
    viewReserveCode(0);
    const CanvasLayout& l = scene.composer.layout;
    ASSERT_GT(l.codeColumns, 0);
    ViewCode code;
    code.heading = {{"file.cpp", 3}};  // the pane in cyan, the help in white and grey
    for (int r = 0; r < 30; ++r)
        code.rows.push_back({{{std::string(30, 'x'), 3}}, r == 3 ? std::uint8_t{1} : std::uint8_t{0}});
    scene.composer.code = code;
    scene.composer.codeChanged = true;
    composeCanvas(scene.composer, scene.screen);
    const std::vector<std::uint8_t> before = scene.composer.canvas.pixels;
    for (const ConsoleMode mode : {ConsoleMode::running, ConsoleMode::editing}) {
        const std::vector<ViewItem> help = consoleHelp(mode);
        scene.board.overlay = help;
        scene.changed();
        composeCanvas(scene.composer, scene.screen);
        scene.composer.codeChanged = true;  // the pane redrawn under the box: the box stays over it
        composeCanvas(scene.composer, scene.screen);
        for (std::size_t r = 0; r < help.size(); ++r) {
            std::string text;
            for (const ViewText& part : help[r]) text += part.text;
            // The line's last glyph: its cell, a margin cell in from the box's left.
            const int left = l.screen.x + 8 * static_cast<int>(text.size()),
                      top = l.screen.y + 10 * static_cast<int>(r) + 2;
            int lit = 0;
            for (int y = top; y < top + 8; ++y)
                for (int x = left; x < left + 8; ++x) {
                    const std::uint8_t colour = scene.composer.canvas.at(x, y);
                    lit += colour == 15 || colour == 7 || colour == 14;
                }
            EXPECT_GT(lit, 0) << "line " << r << " cut: " << text;
        }
    }
    scene.board.overlay.clear();
    scene.changed();
    composeCanvas(scene.composer, scene.screen);
    EXPECT_TRUE(scene.composer.canvas.pixels == before) << "the screen and the pane show again";
}

TEST(Canvas, ThePlainViewShowsNoOverlay) {
    Scene scene(plainLayout(320, 200));
    scene.board.overlay = consoleHelp(ConsoleMode::running);
    scene.changed();
    composeCanvas(scene.composer, scene.screen);
    for (int y = 0; y < scene.screen.height; ++y)
        for (int x = 0; x < scene.screen.width; ++x) ASSERT_EQ(scene.shown(x, y), scene.screen.at(x, y));
}
}  // namespace

namespace {
// The last step in words: a line of its own below the keys, a clause an item, so that a narrow
// strip wraps it between clauses; no line at all without a sentence.
TEST(Strip, TheNarrationIsALineBelowTheKeysThatWrapsBetweenItsClauses) {
    StatusBoard view = sampleView();
    const std::vector<std::string> without = lines(view, 78);
    view.narration = "queue: took 154,110; painted 153,110, 154,109, 155,110 and 154,111; 4 wait";
    const std::vector<std::string> with = lines(view, 78);
    ASSERT_EQ(with.size(), without.size() + 2);
    EXPECT_EQ(with[7], "  queue: took 154,110;   painted 153,110, 154,109, 155,110 and 154,111;");
    EXPECT_EQ(with[8], "  4 wait");
    EXPECT_EQ(std::vector<std::string>(with.begin(), with.begin() + 7),
              std::vector<std::string>(without.begin(), without.begin() + 7));
    EXPECT_EQ(std::vector<std::string>(with.begin() + 9, with.end()),
              std::vector<std::string>(without.begin() + 7, without.end()));
    view.narration = "recursive: painted 152,110; depth 1";
    EXPECT_EQ(lines(view, 78)[7], "  recursive: painted 152,110;   depth 1");
}
// With rows kept for it (--narration), the line has rows of its own between the keys and the
// legend, as many as the longest sentence takes, whether a sentence shows yet or not; the
// legend stays whole below them.
TEST(Strip, KeptRowsHoldTheNarrationBetweenTheKeysAndAWholeLegend) {
    StatusBoard view = sampleView();
    const std::vector<std::string> without = lines(view, 40);
    view.narrationToFit = "queue: took 7678,4318; painted 7677,4318, 7678,4317, 7679,4318 and 7678,4319; 33177600 wait";
    const std::vector<std::string> empty = lines(view, 40);
    view.narration = "recursive: painted 152,110; depth 1";
    const std::vector<std::string> shown = lines(view, 40);
    ASSERT_EQ(empty.size(), shown.size());
    ASSERT_GT(shown.size(), without.size());
    const std::size_t kept = shown.size() - without.size();
    const std::size_t at = static_cast<std::size_t>(
        std::find(without.begin(), without.end(), std::string("  painted solid   last step ringed")) - without.begin());
    ASSERT_LT(at, without.size()) << "the legend's first line in a strip 40 cells wide";
    EXPECT_EQ(shown[at], "  recursive: painted 152,110;   depth 1");
    for (std::size_t i = at + 1; i < at + kept; ++i) EXPECT_EQ(shown[i], "") << "row " << i;
    EXPECT_GE(kept, 3u) << "the longest sentence takes three rows of 40 cells";
    EXPECT_EQ(std::vector<std::string>(shown.begin() + static_cast<std::ptrdiff_t>(at + kept), shown.end()),
              std::vector<std::string>(without.begin() + static_cast<std::ptrdiff_t>(at), without.end()));
}
}  // namespace
