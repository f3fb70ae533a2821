// The code pane: the fills' files as embedded, the line that the pane highlights at a wait (found
// by its text), and the pane in the composed canvas beside a screen that it leaves untouched.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "code_view.h"
#include "composer.h"
#include "console_keys.h"
#include "fill_fixture.h"
#include "graphics_state.h"
#include "program_end.h"
#include "progress.h"
#include "scheduler.h"

namespace {

using namespace fillfixture;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CodeView, EachFillsEmbeddedTextIsItsFileOnDisk) {
    EXPECT_EQ(fillSourceFiles().size(), fillTable.size()) << "one file per fill";
    for (const EmbeddedFile& file : fillSourceFiles()) {
        const std::string onDisk = fileText(std::string(FESTO_SOURCE_DIR) + "/src/fill/" + std::string(file.name));
        ASSERT_FALSE(onDisk.empty()) << file.name;
        EXPECT_EQ(file.text, onDisk) << file.name;
        EXPECT_EQ(fillSourceAt("/any/folder/" + std::string(file.name)), &file);
    }
    EXPECT_EQ(fillSourceAt("/src/fill/not_fill_spans.cpp"), nullptr) << "a whole name, not its end";
}

// The text of a 1-based line of an embedded file.
std::string lineText(const EmbeddedFile& file, int line) {
    std::istringstream in{std::string(file.text)};
    std::string text;
    for (int i = 0; i < line && std::getline(in, text);) ++i;
    return text;
}

// The pane's rows as strings (parts joined), and which are highlighted.
std::string rowText(const ViewCodeRow& row) {
    std::string text;
    for (const ViewText& part : row.parts) text += part.text;
    return text;
}

std::string withoutSpaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

TEST(CodeView, ThePaneHighlightsTheCallsLineAndMarksTheWait) {
    const EmbeddedFile& file = fillSourceFiles()[0];
    CodeFocus focus{&file, 10, 12, 5};
    const ViewCode code = codeViewOf(focus, codePaneColumns);
    std::string highlighted, marked;
    std::size_t longest = 0;
    for (const ViewCodeRow& row : code.rows) {
        const std::string text = rowText(row);
        longest = std::max(longest, text.size());
        if (row.background != 0) highlighted += text;
        if (text.find('\x10') != std::string::npos) marked = text;
    }
    EXPECT_EQ(withoutSpaces(highlighted), "10" + withoutSpaces(lineText(file, 10)))
        << "its rows, wrapped, and no other";
    EXPECT_EQ(marked.substr(0, 3), "12\x10");
    EXPECT_LE(longest, static_cast<std::size_t>(codePaneColumns)) << "long lines wrap within the pane";
    EXPECT_EQ(rowText(code.rows[static_cast<std::size_t>(code.focus)]).substr(0, 2), "10");
    std::string heading;
    for (const ViewText& part : code.heading) heading += part.text;
    EXPECT_EQ(heading.substr(0, file.name.size()), file.name);
    EXPECT_NE(heading.find("depth 5"), std::string::npos) << heading;
}

// A fill broken off at a known wait: the end hook writes down what the pane was told.
std::string focusPath;
std::string writeFocus() {
    const CodeFocus f = codeViewFocus();
    std::ofstream out(focusPath);
    if (f.file)
        out << f.file->name << '\n'
            << lineText(*f.file, f.callLine) << '\n'
            << lineText(*f.file, f.waitLine) << '\n'
            << f.depth << '\n';
    return "";
}

struct AtBreak {
    int panel;
    const char* keys;  // the break is read at the wait of a known step
    int holeW, holeH, x, y;
    const char* file;
    const char* callLine;  // a part of the highlighted line's text
    long depth;
    bool stepMode = false;  // each wait a key: the break is read by the fourth step
};

class CodeAtAWait : public FillTest, public ::testing::WithParamInterface<AtBreak> {
protected:
    void SetUp() override {
        FillTest::SetUp();
        codeViewConfigure(true, true);
        composerOpen(programComposer(), 640, 480, headlessLayout(640, 480, false));
        focusPath = tracePathFor("focus");
    }
    void TearDown() override {
        composerClose(programComposer());
        codeViewConfigure(false, false);
        clearEndReports();
        std::remove(focusPath.c_str());
        FillTest::TearDown();
    }
};

// At the seventh wait (the break at 100 ms) each fill has just made its step's last call before
// pace: the recursive fill its plot, 7 levels deep; the pixel fills the test of their
// container; the span fill (the break at 200 ms: its third wait, 3 spans open) its column. In
// step mode the pane follows each step: three keys, then the break read by the fourth step.
const AtBreak atBreaks[] = {
    {1, "100:break", 10, 10, 5, 5, "fill_recursive.cpp", "plot(x, y);", 7},
    {2, "100:break", 10, 10, 5, 5, "fill_by_queue.cpp", "while (!queueEmpty(queue))", -1},
    {3, "100:break", 10, 10, 5, 5, "fill_by_stack.cpp", "while (!stackEmpty(stack))", -1},
    {4, "200:break", 60, 40, 30, 20, "fill_spans.cpp", "drawColumn(x, span.top, x, span.bottom);", 3},
    {1, "100:a 200:b 300:c 400:break", 10, 10, 5, 5, "fill_recursive.cpp", "plot(x, y);", 4, true},
    {4, "100:a 200:b 300:c 400:break", 60, 40, 30, 20, "fill_spans.cpp", "drawColumn(x, span.top, x, span.bottom);", 4,
     true},
};

TEST_P(CodeAtAWait, TheHighlightIsTheLastCallBeforeTheWait) {
    const AtBreak& c = GetParam();
    open(c.keys);
    drawHole(c.holeW, c.holeH);
    ASSERT_TRUE(viewShowsCode());
    EXPECT_EXIT(
        {
            clearEndReports();
            addEndReport(writeFocus);
            if (c.stepMode) paceConfigure(normalSpeed, true);
            progressStartRun();
            progressBeginPanel(c.panel);
            fillOfPanel(c.panel).fill(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y));
            std::exit(0);
        },
        ::testing::ExitedWithCode(255), "");
    std::ifstream in(focusPath);
    std::string file, call, wait;
    long depth = 0;
    std::getline(in, file);
    std::getline(in, call);
    std::getline(in, wait);
    in >> depth;
    EXPECT_EQ(file, c.file);
    EXPECT_NE(call.find(c.callLine), std::string::npos) << call;
    EXPECT_NE(wait.find("pace("), std::string::npos) << wait;
    EXPECT_EQ(depth, c.depth);
}

INSTANTIATE_TEST_SUITE_P(Fills, CodeAtAWait, ::testing::ValuesIn(atBreaks),
                         [](const ::testing::TestParamInfo<AtBreak>& param) {
                             return std::string(fillOfPanel(param.param.panel).name) +
                                    (param.param.stepMode ? "Stepping" : "");
                         });

// The pane keeps one run's code: another run's waits leave it until that run has ended.
TEST_F(CodeAtAWait, ThePaneKeepsOneRunUntilItEnds) {
    open();
    FillRun first, second;
    codeViewAtWait(first);
    codeViewAtWait(second);
    EXPECT_EQ(codeBoard().run, &first);
    codeViewRunEnds(second);
    EXPECT_EQ(codeBoard().run, &first);
    codeViewRunEnds(first);
    codeViewAtWait(second);
    EXPECT_EQ(codeBoard().run, &second);
}

// A key shows and hides the code, where the pane has room; without room it stays hidden.
TEST_F(CodeAtAWait, TheToggleNeedsTheRoom) {
    ASSERT_TRUE(codeViewShown());
    codeViewToggle();
    EXPECT_FALSE(codeViewShown());
    codeViewToggle();
    EXPECT_TRUE(codeViewShown());
    codeViewConfigure(false, false);
    codeViewToggle();
    EXPECT_FALSE(codeViewShown()) << "no room was kept for it";
}

// Shown again while the fill is held (paused here, or after its end) the pane shows at once where
// the fill is, not only from its next wait on.
bool paneFilledAtToggle = false;
ConsoleVerdict toggleOnC(void*, int key) {
    if (key != 'c') return ConsoleVerdict::ignored;
    codeViewToggle();
    if (codeViewShown()) paneFilledAtToggle = !programComposer().code.rows.empty();
    return ConsoleVerdict::handled;
}

TEST_F(CodeAtAWait, ShownAgainThePaneShowsTheFillAtOnce) {
    open("100:space 200:c 300:c 400:space");
    drawHole(10, 10);
    paceSetConsole(ConsoleHook{toggleOnC, nullptr, nullptr});
    paneFilledAtToggle = false;
    progressStartRun();
    progressBeginPanel(1);
    fillOfPanel(1).fill(5, 5);
    progressEndPanel();
    paceSetConsole(ConsoleHook{});
    EXPECT_TRUE(paneFilledAtToggle) << "paused: the pane stayed blank";
    const ViewCode atEnd = programComposer().code;
    ASSERT_FALSE(atEnd.rows.empty());
    codeViewToggle();
    EXPECT_TRUE(programComposer().code.rows.empty()) << "hidden";
    codeViewToggle();
    EXPECT_EQ(programComposer().code, atEnd) << "after the fill: where it ended";
}

// A recursive fill that has returned is no level deep: the pane's heading says so, not the depth
// of its last wait.
TEST_F(CodeAtAWait, AFillThatEndedShowsDepthZero) {
    open();
    drawHole(10, 10);
    progressStartRun();
    progressBeginPanel(1);
    fillOfPanel(1).fill(5, 5);
    progressEndPanel();
    EXPECT_EQ(codeViewFocus().depth, 0);
    std::string heading;
    for (const ViewText& part : programComposer().code.heading) heading += part.text;
    EXPECT_NE(heading.find("depth 0"), std::string::npos) << heading;
    EXPECT_FALSE(programComposer().code.rows.empty()) << "the file stays shown";
}

// The scene editor runs no fill: the last run's file leaves the pane, and showing the pane
// again by its key keeps it blank until a fill waits.
TEST_F(CodeAtAWait, TheEditorLeavesThePaneBlank) {
    open();
    drawHole(10, 10);
    progressStartRun();
    progressBeginPanel(2);
    fillOfPanel(2).fill(5, 5);
    progressEndPanel();
    ASSERT_FALSE(programComposer().code.rows.empty());
    codeViewForget();
    EXPECT_TRUE(programComposer().code.rows.empty());
    EXPECT_TRUE(programComposer().code.heading.empty());
    codeViewToggle();
    codeViewToggle();
    EXPECT_TRUE(programComposer().code.rows.empty()) << "shown again: still the last run's file";
}

// The console's editor left without a run: the pane shows the run before as it ended, and
// hidden and shown again, still that; blank where there was none.
TEST_F(CodeAtAWait, ShownAgainAfterTheEditorThePaneIsTheRunBefore) {
    open();
    drawHole(10, 10);
    progressStartRun();
    progressBeginPanel(3);
    fillOfPanel(3).fill(5, 5);
    progressEndPanel();
    const CodeFocus ended = codeViewFocus();
    const ViewCode shown = programComposer().code;
    ASSERT_NE(ended.file, nullptr);
    codeViewForget();
    ASSERT_TRUE(programComposer().code.rows.empty());
    codeViewShowAgain(ended);
    EXPECT_EQ(codeViewFocus(), ended);
    EXPECT_EQ(programComposer().code.rows.size(), shown.rows.size());
    EXPECT_EQ(programComposer().code.focus, shown.focus) << "the same line highlighted";
    codeViewToggle();
    codeViewToggle();
    EXPECT_EQ(programComposer().code.rows.size(), shown.rows.size()) << "hidden and shown: still the run before";
    codeViewShowAgain(CodeFocus{});
    EXPECT_TRUE(programComposer().code.rows.empty());
}

// The canvas: the pane right of the screen, apart from it and from the strip; its text drawn
// there, the highlighted row on its background; the screen itself untouched and copied as it is.
TEST_F(CodeAtAWait, ThePaneIsComposedBesideAnUnchangedScreen) {
    open();
    drawHole(20, 12);
    Composer& composer = programComposer();
    const CanvasLayout& l = composer.layout;
    ASSERT_GT(l.codeColumns, 0);
    EXPECT_GE(l.code.x, l.screen.x + l.screen.w) << "right of the screen";
    EXPECT_LE(l.code.x + l.code.w, l.width);
    EXPECT_TRUE(l.strip.y >= l.code.y + l.code.h || l.strip.x >= l.code.x + l.code.w) << "apart from the strip";
    Framebuffer& screen = graphicsState().screen;
    const std::vector<std::uint8_t> before = screen.pixels;
    viewSetCode(codeViewOf(CodeFocus{&fillSourceFiles()[0], 9, 11, 2}, codePaneColumns));
    const CanvasChange change = composeCanvas(composer, screen);
    EXPECT_EQ(screen.pixels, before) << "the framebuffer holds the screen alone";
    EXPECT_FALSE(change.bounds().empty());
    std::size_t lit = 0, highlight = 0, screenDiffers = 0;
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) {
            const std::uint8_t shown = composer.canvas.at(x, y);
            const bool inCode = x >= l.code.x && x < l.code.x + l.code.w && y >= l.code.y && y < l.code.y + l.code.h;
            const bool inScreen =
                x >= l.screen.x && x < l.screen.x + l.screen.w && y >= l.screen.y && y < l.screen.y + l.screen.h;
            if (inCode && shown != 0) ++lit;
            if (inCode && shown == 1) ++highlight;
            if (inScreen && composer.markCount.empty() && shown != screen.at(x - l.screen.x, y - l.screen.y))
                ++screenDiffers;
        }
    EXPECT_GT(lit, 1000u) << "the code's text is drawn in the pane";
    EXPECT_GE(highlight, static_cast<std::size_t>(l.code.w)) << "the highlighted row's band";
    EXPECT_EQ(screenDiffers, 0u);
}

TEST(CodeViewLayout, ThePlainViewHasNoPane) {
    viewReserveCode(codePaneColumns);
    EXPECT_GT(headlessLayout(640, 480, false).codeColumns, 0);
    EXPECT_EQ(headlessLayout(640, 480, true).codeColumns, 0);
    EXPECT_EQ(headlessLayout(640, 480, true).width, 640) << "the screen alone";
    viewReserveCode(0);
    EXPECT_EQ(headlessLayout(640, 480, false).codeColumns, 0);
}

}  // namespace
