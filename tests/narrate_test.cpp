// narrate_test.cpp - each step in words: the narration file against the trace of the same run,
// the words of each fill's first steps, the newest line, and an end in the middle of a fill.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app_screen.h"
#include "composer.h"
#include "console.h"
#include "demo.h"
#include "fill_fixture.h"
#include "fills.h"
#include "narrate.h"
#include "panel_status.h"
#include "pixel_access.h"
#include "race.h"
#include "trace.h"

namespace {

using fillfixture::TraceRow;

std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The narration's lines of one fill: those that begin with its name.
std::vector<std::string> linesOfFill(const std::vector<std::string>& lines, const char* shortName) {
    const std::string prefix = std::string(shortName) + ": ";
    std::vector<std::string> mine;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) mine.push_back(line);
    return mine;
}

std::string at(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

std::string listed(const std::vector<std::string>& points) {
    if (points.empty()) return "nothing";
    std::string text;
    for (std::size_t i = 0; i < points.size(); ++i)
        text += (i == 0 ? "" : i + 1 == points.size() ? " and " : ", ") + points[i];
    return text;
}

// What the narration must say for a panel, made from the trace's rows alone: for the recursive
// fills a row is a step; for the container fills, step n takes the point that the container's
// own order gives out of those painted before (first in, first out for the queue; last in,
// first out for the stack), and a step may paint nothing.
std::vector<std::string> sentencesFromTrace(const std::vector<TraceRow>& all, int panel) {
    const FillEntry& fill = fillOfPanel(panel);
    const std::string name = std::string(fill.shortName) + ": ";
    std::vector<TraceRow> rows;
    for (const TraceRow& row : all)
        if (row.panel == panel) rows.push_back(row);
    std::vector<std::string> sentences;
    if (panel == 1 || panel == 4) {
        for (const TraceRow& r : rows)
            sentences.push_back(r.span
                                    ? name + "span at x " + std::to_string(r.x) + " from y " + std::to_string(r.top) +
                                          " to " + std::to_string(r.bottom) + "; " + std::to_string(r.depth) + " open"
                                    : name + "painted " + at(r.x, r.y) + "; depth " + std::to_string(r.depth));
        return sentences;
    }
    std::map<long, std::vector<TraceRow>> byStep;
    for (const TraceRow& r : rows) byStep[r.step].push_back(r);
    std::deque<std::string> waiting;
    const long steps = static_cast<long>(rows.size());  // each painted point is taken once
    for (long step = 0; step <= steps; ++step) {
        std::string sentence = name;
        if (step > 0) {
            if (waiting.empty()) break;
            const std::string took = panel == 2 ? waiting.front() : waiting.back();
            panel == 2 ? waiting.pop_front() : waiting.pop_back();
            sentence += "took " + took + "; ";
        }
        std::vector<std::string> painted;
        for (const TraceRow& r : byStep[step]) {
            painted.push_back(at(r.x, r.y));
            waiting.push_back(at(r.x, r.y));
        }
        sentences.push_back(sentence + "painted " + listed(painted) + "; " + std::to_string(waiting.size()) + " wait");
    }
    return sentences;
}

struct Outputs {
    std::string trace = fillfixture::tracePathFor("trace");
    std::string narration = fillfixture::tracePathFor("narration") + ".txt";
    Outputs() = default;
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;
    ~Outputs() {
        std::remove(trace.c_str());
        std::remove(narration.c_str());
    }
};

// The demonstration's four fills, one after another, with a trace and a narration.
void runNarrated(const Outputs& out, int width, int height) {
    const LaidOutScreen screen(width, height);
    ASSERT_EQ(traceOpen(out.trace), "");
    ASSERT_EQ(narrateOpen(out.narration), "");
    runFills(true);
    traceClose();
    narrateClose();
}

struct FirstWords {
    int panel;
    std::vector<std::string> first;  // the fill's first lines, word for word
};

class NarrationOfEachFill : public ::testing::TestWithParam<FirstWords> {};

// Every line of the fill's narration follows from the trace's rows of the same run, and its
// first lines read as written here.
TEST_P(NarrationOfEachFill, EveryLineIsTheTracesStepAndTheFirstReadAsWritten) {
    const FirstWords& c = GetParam();
    const Outputs out;
    runNarrated(out, 640, 480);
    const std::vector<std::string> lines = linesOfFill(linesOf(out.narration), fillOfPanel(c.panel).shortName);
    const std::vector<std::string> expected = sentencesFromTrace(fillfixture::readTrace(out.trace), c.panel);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], expected[i]) << "line " << i;
    ASSERT_GE(lines.size(), c.first.size());
    for (std::size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(lines[i], c.first[i]) << "line " << i;
    EXPECT_EQ(narrationNewest(), linesOf(out.narration).back()) << "the newest line is the last step's";
}

INSTANTIATE_TEST_SUITE_P(
    Narrate, NarrationOfEachFill,
    ::testing::Values(FirstWords{1, {"recursive: painted 152,110; depth 1", "recursive: painted 151,110; depth 2"}},
                      FirstWords{2,
                                 {"queue: painted 154,110; 1 wait",
                                  "queue: took 154,110; painted 153,110, 154,109, 155,110 and 154,111; 4 wait",
                                  "queue: took 153,110; painted 152,110, 153,109 and 153,111; 6 wait"}},
                      FirstWords{3,
                                 {"stack: painted 152,112; 1 wait",
                                  "stack: took 152,112; painted 151,112, 152,111, 153,112 and 152,113; 4 wait",
                                  "stack: took 152,113; painted 151,113, 153,113 and 152,114; 6 wait"}},
                      FirstWords{4,
                                 {"spans: span at x 154 from y 93 to 135; 1 open",
                                  "spans: span at x 151 from y 93 to 135; 2 open"}}),
    [](const auto& param) { return std::string(fillOfPanel(param.param.panel).shortName); });

// The whole file: the four fills' lines, one after the other, and nothing else.
TEST(Narrate, TheFileHoldsTheFourFillsInTurnAndNothingElse) {
    const Outputs out;
    runNarrated(out, 320, 200);
    const std::vector<std::string> lines = linesOf(out.narration);
    const std::vector<TraceRow> rows = fillfixture::readTrace(out.trace);
    std::size_t total = 0;
    for (int panel = 1; panel <= 4; ++panel) total += sentencesFromTrace(rows, panel).size();
    EXPECT_EQ(lines.size(), total);
    std::vector<std::string> order;
    for (const std::string& line : lines)
        if (const std::string name = line.substr(0, line.find(':')); order.empty() || order.back() != name)
            order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"recursive", "queue", "stack", "spans"})) << "each fill in one piece";
    const std::string text = fileText(out.narration);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
}

// A run with no narration asked for says nothing and costs the rows nothing.
TEST(Narrate, WithoutNarrationNoRowIsMade) {
    narrateOnStrip(false, false);
    const LaidOutScreen screen(320, 200);
    EXPECT_EQ(traceOutput, traceOff);
    runFills(false);
    EXPECT_EQ(traceOutput, traceOff);
}

// An open region ends the run with 202: the file holds each step up to there, every line whole.
using NarrateDeathTest = ::testing::Test;
TEST_F(NarrateDeathTest, AnOpenRegionEndsTheRunWith202AndTheLinesSoFarWhole) {
    const Outputs out;
    EXPECT_EXIT(
        {
            LaidOutScreen screen(320, 200);
            activatePanel(panels[1]);
            const Panel& p = panels[1];
            for (int y = 0; y <= p.y2 - p.y1; ++y)
                for (int x = 0; x <= p.x2 - p.x1; ++x) putpixel(x, y, 0);
            if (!traceOpen(out.trace).empty() || !narrateOpen(out.narration).empty()) std::_Exit(1);
            runFills(true);
        },
        ::testing::ExitedWithCode(202), "Runtime error 202 at fillRecursive\n");
    const std::vector<TraceRow> rows = fillfixture::readTrace(out.trace);
    const std::vector<std::string> lines = linesOf(out.narration);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(lines.size(), rows.size()) << "one line for each row the trace holds";
    EXPECT_EQ(lines.back(), sentencesFromTrace(rows, 1).back());
    EXPECT_EQ(fileText(out.narration).back(), '\n');
}

// The console's w, as a key script presses it: the strip's line shown after an odd count, gone
// after an even one; the sentence is the newest step's, first in the legend (a console started
// without --narration keeps no rows for it).
struct WordsKeys {
    const char* name;
    const char* keys;
    bool shown;
};

class ConsoleWords : public ::testing::TestWithParam<WordsKeys> {
protected:
    void TearDown() override {
        composerClose(programComposer());
        narrateOnStrip(false, false);
        viewSetNarration("");
    }
};

TEST_P(ConsoleWords, WShowsOrHidesTheNewestStepOnTheStrip) {
    const WordsKeys& c = GetParam();
    configureHeadless(320, 200, c.keys);
    narrateOnStrip(true, false);
    composerOpen(programComposer(), 320, 200, headlessLayout(320, 200, false));
    runConsole(false, false);
    const ViewContent& content = programComposer().view.content;
    EXPECT_TRUE(content.narrationToFit.empty()) << "no rows kept without --narration";
    ASSERT_FALSE(narrationNewest().empty());
    const bool first = !content.legend.empty() && !content.legend[0].empty() &&
                       content.legend[0][0][0].text.rfind("recursive: ", 0) == 0;
    EXPECT_EQ(first, c.shown);
}

INSTANTIATE_TEST_SUITE_P(Narrate, ConsoleWords,
                         ::testing::Values(WordsKeys{"never", "1000:q", false}, WordsKeys{"once", "500:w 1000:q", true},
                                           WordsKeys{"twice", "500:w 700:w 1000:q", false},
                                           WordsKeys{"paused", "500:space 600:w 700:space 1000:q", true}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
