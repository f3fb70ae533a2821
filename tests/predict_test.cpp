// The questions before a fill's steps: each asks for the fill's own next operation (the recursive
// fill's next pixel, the queue's oldest point, the stack's newest, the span fill's next column),
// answers are scored right or wrong, a key that passes a question keeps its meaning, and a run
// asks nothing unless asked to. Whole runs: the score in --stats, an open question held apart from
// the fill's own time, and refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "composer.h"
#include "console_keys.h"
#include "fill_fixture.h"
#include "fills.h"
#include "graphics_state.h"
#include "key_help.h"
#include "options.h"
#include "panel_status.h"
#include "predict.h"
#include "run_program.h"

namespace {

using fillfixture::EachFill;
using fillfixture::FillTest;
using fillfixture::TraceRow;

// What the hooks saw: each question's true answer, each verdict.
struct Seen {
    std::vector<PredictTruth> truths;
    std::vector<bool> verdicts;
};
Seen seen;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): the hooks take no argument of ours

void startAsking(long every, void (*fill)(std::int16_t, std::int16_t), int seedX, int seedY) {
    seen = Seen{};
    predictSetHooks(PredictHooks{[](int, const PredictTruth& t) { seen.truths.push_back(t); },
                                 [](int, bool right) { seen.verdicts.push_back(right); }, nullptr, nullptr});
    predictSet(true, every);
    predictBeginRun();
    predictPanelBegins(0, fill, static_cast<std::int16_t>(seedX), static_cast<std::int16_t>(seedY));
}

void stopAsking() {
    predictSet(false);
    predictSetHooks(PredictHooks{});
}

// The container fills' order of points taken out, from the trace alone: the points painted in a
// step enter the container after that step's point leaves it (the seed's before the first step),
// and each step takes the oldest (queue) or the newest (stack).
std::vector<std::pair<int, int>> takenOrder(const std::vector<TraceRow>& rows, long steps, bool queue) {
    std::deque<std::pair<int, int>> held;
    std::size_t next = 0;
    const auto enter = [&](long step) {
        for (; next < rows.size() && rows[next].step == step; ++next) held.emplace_back(rows[next].x, rows[next].y);
    };
    enter(rows.front().step);
    std::vector<std::pair<int, int>> order;
    for (long k = 1; k <= steps && !held.empty(); ++k) {
        order.push_back(queue ? held.front() : held.back());
        if (queue) held.pop_front();
        else held.pop_back();
        enter(rows.front().step + k);
    }
    return order;
}

// Every question of a fill over a small scene, and its true answer, against the fill's own order.
class PredictEachFill : public EachFill {};

TEST_P(PredictEachFill, EachQuestionAsksForTheFillsOwnNextOperation) {
    // A hole 9 x 4 with a wall inside it, so that the orders differ from fill to fill.
    std::vector<std::string> scene = fillfixture::walledHole(9, 4);
    scene[4][6] = scene[4][7] = scene[5][6] = scene[5][7] = '#';
    fillfixture::drawPicture(scene, -3, -3);
    startAsking(1, fill(), 1, 1);
    const fillfixture::FillOutcome run = fillfixture::runFill(fill(), 1, 1, "predict");
    stopAsking();
    ASSERT_GT(run.rows.size(), 3U);
    if (GetParam().fill == fillRecursive || GetParam().fill == fillSpans) {
        // At the wait after step k: the paint of step k + 1, the trace's next row. None after the last.
        ASSERT_EQ(seen.truths.size(), run.rows.size() - 1);
        for (std::size_t k = 0; k < seen.truths.size(); ++k) {
            const PredictTruth& t = seen.truths[k];
            const TraceRow& next = run.rows[k + 1];
            if (GetParam().fill == fillSpans) {
                EXPECT_EQ(t.kind, PredictKind::column);
                EXPECT_EQ(t.x1, next.x - 1) << "question " << k;  // the band, 3 columns about the span's x
                EXPECT_EQ(t.x2, next.x + 1) << "question " << k;
                EXPECT_EQ(t.y1, next.top) << "question " << k;
                EXPECT_EQ(t.y2, next.bottom) << "question " << k;
            } else {
                EXPECT_EQ(t.kind, PredictKind::pixel);
                EXPECT_EQ(std::make_pair(t.x1, t.y1), std::make_pair(next.x, next.y)) << "question " << k;
            }
        }
        return;
    }
    const bool queue = GetParam().fill == fillByQueue;
    const std::vector<std::pair<int, int>> order = takenOrder(run.rows, run.steps, queue);
    ASSERT_EQ(seen.truths.size(), static_cast<std::size_t>(run.steps));
    ASSERT_EQ(order.size(), seen.truths.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        EXPECT_EQ(seen.truths[k].kind, PredictKind::point);
        EXPECT_EQ(std::make_pair(seen.truths[k].x1, seen.truths[k].y1), order[k]) << "question " << k;
    }
    // The second question tells the two apart: the seed's first neighbour painted (left of it,
    // the oldest) against its last (below it, the newest).
    EXPECT_EQ(std::make_pair(seen.truths[1].x1, seen.truths[1].y1),
              queue ? std::make_pair(0, 1) : std::make_pair(1, 2));
}

// Every N-th step: the questions are those of every step, N-th by N-th.
TEST_P(PredictEachFill, EveryNthStepAsksTheSameQuestionsAsEveryStepDoes) {
    const std::vector<std::string> scene = fillfixture::walledHole(7, 3);
    fillfixture::drawPicture(scene, -3, -3);
    startAsking(1, fill(), 2, 1);
    fillfixture::runFill(fill(), 2, 1, "every1");
    const std::vector<PredictTruth> all = seen.truths;
    fillfixture::drawPicture(scene, -3, -3);
    startAsking(3, fill(), 2, 1);
    fillfixture::runFill(fill(), 2, 1, "every3");
    stopAsking();
    std::vector<std::pair<int, int>> third, asked;
    // Question k (from 0) of every step is the wait after step k + 1.
    for (std::size_t k = 2; k < all.size(); k += 3) third.emplace_back(all[k].x1, all[k].y1);
    for (const PredictTruth& t : seen.truths) asked.emplace_back(t.x1, t.y1);
    EXPECT_EQ(asked, third);
}

INSTANTIATE_TEST_SUITE_P(Fills, PredictEachFill, ::testing::ValuesIn(fillfixture::fillsWhere(fillfixture::anyFill)),
                         fillfixture::fillCaseName);

class PredictSession : public FillTest {};

// A session of answers: Enter on the cursor, a click, the arrows; right, right, right, wrong.
// Each answer waits for a key to go on. The screen: the viewport begins at (100, 50).
TEST_F(PredictSession, AnswersByEnterClickAndArrowsAreScored) {
    // The stack fill from (1, 0) of a hole 3 x 2 takes the seed, then (1, 1), the newest of the
    // seed's neighbours, then (2, 1), the newest of its own, then (0, 1).
    open(
        "1000:enter 1001:space 2000:click1@101,51 2001:space 3000:right 3001:enter 3002:space "
        "4000:click1@100,50 4001:space 5000:p");
    fillfixture::drawHole(3, 2);
    startAsking(1, fillByStack, 1, 0);
    fillfixture::runFill(fillByStack, 1, 0, "session");
    stopAsking();
    ASSERT_EQ(seen.truths.size(), 6U);
    const std::vector<std::pair<int, int>> taken{{1, 0}, {1, 1}, {2, 1}, {0, 1}};
    for (std::size_t k = 0; k < taken.size(); ++k)
        EXPECT_EQ(std::make_pair(seen.truths[k].x1, seen.truths[k].y1), taken[k]) << "question " << k;
    // The cursor begins on the seed: Enter answers it; the click on (1, 1) and the arrow from there
    // to (2, 1) answer right, where Enter alone on the cursor would not; the click on (0, 0), the
    // oldest point (the queue's answer), is wrong for the stack.
    ASSERT_GE(seen.verdicts.size(), 4U);
    EXPECT_EQ(std::vector<bool>(seen.verdicts.begin(), seen.verdicts.begin() + 4),
              (std::vector<bool>{true, true, true, false}));
    // p passed the fifth question (a key the questions do not take); the last, with the script at
    // its end, took the Enter that a headless run presses then, on the cursor.
    EXPECT_EQ(seen.verdicts.size(), 5U);
    EXPECT_EQ(predictScore(0).asked, 5);
    long right = 0;
    for (bool r : seen.verdicts) right += r ? 1 : 0;
    EXPECT_EQ(predictScore(0).right, right);
}

// What the view draws for a question: the cursor, then after a wrong answer the answer in light
// red and the true one in white, each a ring around its pixel whose own pixel shows the screen;
// the framebuffer holds none of it, and the fill's next wait takes the rings away.
std::vector<Composer::RingMark>
    ringsAtAnswer;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): for the hook
std::vector<Composer::RingMark>
    ringsAtSecondQuestion;                 // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): the same
std::vector<std::uint8_t> canvasAtAnswer;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): the same

TEST_F(PredictSession, TheCursorAndTheAnswersAreRingsOverTheScreen) {
    open("1000:click1@100,50 1001:space");
    Composer& composer = programComposer();
    composerOpen(composer, 640, 480, headlessLayout(640, 480, false));
    fillfixture::drawHole(3, 2);
    startAsking(1, fillByStack, 1, 0);
    predictSetHooks(PredictHooks{[](int, const PredictTruth& t) {
                                     seen.truths.push_back(t);
                                     if (seen.truths.size() == 2) ringsAtSecondQuestion = programComposer().rings;
                                 },
                                 [](int, bool right) {
                                     seen.verdicts.push_back(right);
                                     if (seen.verdicts.size() > 1) return;
                                     ringsAtAnswer = programComposer().rings;
                                     composeCanvas(programComposer(), graphicsState().screen);
                                     canvasAtAnswer = programComposer().canvas.pixels;
                                 },
                                 nullptr, nullptr});
    fillByStack(1, 0);
    stopAsking();
    const CanvasLayout layout = composer.layout;
    const std::size_t pitch = composer.canvas.pitch;
    composerClose(composer);
    ASSERT_EQ(seen.verdicts.size(), 6U);
    EXPECT_FALSE(seen.verdicts[0]) << "(0, 0) is not the seed";
    // At the first answer: the true one (the seed at (1, 0), screen (101, 50)), then the answer.
    ASSERT_EQ(ringsAtAnswer.size(), 2U);
    const auto ringAt = [](const std::vector<Composer::RingMark>& rings, int x, int y, int colour) {
        for (const Composer::RingMark& r : rings)
            if (r.box.x1 == x && r.box.y1 == y && r.box.x2 == x && r.box.y2 == y && r.colour == colour) return true;
        return false;
    };
    EXPECT_TRUE(ringAt(ringsAtAnswer, 101, 50, 15)) << "the true one in white";
    EXPECT_TRUE(ringAt(ringsAtAnswer, 100, 50, 12)) << "the wrong answer in light red";
    // The canvas: the ring two pixels out from the true one's pixel, the pixel itself as the screen has it.
    const auto shown = [&](int x, int y) {
        return canvasAtAnswer[static_cast<std::size_t>(layout.screen.y + y) * pitch +
                              static_cast<std::size_t>(layout.screen.x + x)];
    };
    // (Cut to the viewport, which begins at the true one's row: the ring's part above it is not drawn.)
    // Where the answer's ring, drawn after it, does not cross it: right of the answer's.
    EXPECT_EQ(shown(104, 51), 15);
    EXPECT_EQ(shown(104, 53), 15);
    EXPECT_EQ(shown(103, 53), 12) << "the answer's ring";
    EXPECT_NE(graphicsState().screen.at(104, 51), 15) << "the framebuffer holds the wall there, not the ring";
    EXPECT_NE(shown(101, 50), 15);
    EXPECT_NE(shown(101, 51), 15) << "a pixel's neighbours show through the gap";
    EXPECT_NE(shown(101, 48), 15) << "outside the viewport";
    // At the second question the verdict's rings are gone: the cursor alone, in light cyan.
    ASSERT_EQ(ringsAtSecondQuestion.size(), 1U);
    EXPECT_EQ(ringsAtSecondQuestion[0].colour, 11);
}

// A span question is answered by any column of the span's band.
TEST(PredictTruthTest, AColumnIsAnsweredAnywhereInItsBand) {
    const PredictTruth span{PredictKind::column, 10, 5, 12, 40};
    for (int x : {10, 11, 12}) EXPECT_TRUE(span.holds(x, 0)) << x;
    for (int x : {9, 13}) EXPECT_FALSE(span.holds(x, 20)) << x;
    const PredictTruth pixel{PredictKind::pixel, 10, 5, 10, 5};
    EXPECT_TRUE(pixel.holds(10, 5));
    EXPECT_FALSE(pixel.holds(10, 6));
    EXPECT_FALSE(pixel.holds(11, 5));
}

// Without asking, a fill asks nothing and its order is as before.
TEST_F(PredictSession, ARunThatIsNotAskedAsksNothing) {
    seen = Seen{};
    predictSetHooks(
        PredictHooks{[](int, const PredictTruth& t) { seen.truths.push_back(t); }, nullptr, nullptr, nullptr});
    fillfixture::drawHole(5, 4);
    fillfixture::runFill(fillByQueue, 1, 1, "unasked");
    predictSetHooks(PredictHooks{});
    EXPECT_TRUE(seen.truths.empty());
}

// The strip's words: each fill's score in a run that asked, at the keys line's end where the strip
// keeps room for it there (a run that asks from the start), else first in the legend.
std::string textOf(const std::vector<ViewItem>& items) {
    std::string text;
    for (const ViewItem& item : items)
        for (const ViewText& part : item) text += part.text + (&part == &item.back() ? "|" : "");
    return text;
}

TEST(PredictWords, TheScoreOfARunThatAskedIsOnTheStrip) {
    predictSet(false);
    predictBeginRun();
    StatusBoard board;
    EXPECT_EQ(textOf(viewContentOf(board).keys).find("right"), std::string::npos);
    predictSet(true);
    predictWatch().scores[2] = PredictScore{5, 3};
    predictWatch().scores[3] = PredictScore{1, 0};
    board.scoreOnKeys = true;
    EXPECT_NE(textOf(viewContentOf(board).keys).find("right queue 3/5|stack 0/1|"), std::string::npos)
        << textOf(viewContentOf(board).keys);
    board.scoreOnKeys = false;
    const ViewContent content = viewContentOf(board);
    EXPECT_EQ(textOf(content.keys).find("right"), std::string::npos);
    ASSERT_FALSE(content.legend.empty());
    EXPECT_EQ(textOf(content.legend.front()), "right queue 3/5|stack 0/1|");
    predictSet(false);
    predictBeginRun();
}

// A console keeps room for a question in place of its keys: the question and the verdict take no
// row more than the console's own keys lines at any width, so a console that never asks keeps its
// layout.
TEST(PredictWords, AQuestionTakesNoRowMoreThanTheConsolesKeys) {
    paceSetConsole(ConsoleHook{[](void*, int) { return ConsoleVerdict::ignored; }, nullptr, nullptr});
    StatusBoard board;
    board.keys = keyHelp(true);
    for (int width : {40, 52, 64, 78, 90, 100, 120, 160, 240}) {
        board.questionRoom = false;
        const std::size_t rows = stripText(ViewState{viewContentOf(board), false}, width).size();
        board.questionRoom = true;
        EXPECT_EQ(stripText(ViewState{viewContentOf(board), false}, width).size(), rows) << width << " columns";
    }
    paceSetConsole(ConsoleHook{});
}

// --- whole runs -------------------------------------------------------------------------------

std::string tempPath(const std::string& tag) {
    return ::testing::TempDir() + "festo_predict_" + std::to_string(::getpid()) + "_" + tag;
}

struct CsvRun {
    ProgramExit exit;
    std::vector<std::vector<std::string>> rows;  // the header first
    std::string errors;
};

CsvRun runWithStats(std::vector<std::string> args, const std::string& tag) {
    const std::string csv = tempPath(tag + ".csv"), err = tempPath(tag + ".err");
    std::vector<std::string> all{FESTO_BINARY, "--headless", "--size", "320x200", "--stats", csv};
    all.insert(all.end(), args.begin(), args.end());
    CsvRun run;
    run.exit = runProgram(all, "/dev/null", err, std::chrono::seconds(60));
    run.errors = readWholeFile(err);
    std::istringstream lines(readWholeFile(csv));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
        run.rows.push_back(cells);
    }
    std::remove(csv.c_str());
    std::remove(err.c_str());
    return run;
}

// An open question holds the fills: their own time (time less held) is that of a run that asks
// nothing, and the time the answers took is held time. The score is two columns at the header's end.
TEST(PredictRun, AnOpenQuestionCostsNoPacedTimeAndTheScoreIsInTheStats) {
    const CsvRun plain = runWithStats({}, "plain");
    // Every 100th step: none in the span fill's 15 steps. Each answered (Enter on the cursor) a
    // virtual minute after the last, and gone on from at once.
    std::string keys;
    for (int q = 1; q <= 10; ++q)
        keys += std::to_string(q * 60000) + ":enter " + std::to_string(q * 60000 + 1) + ":space ";
    const CsvRun asked = runWithStats({"--predict", "100", "--keys", keys}, "asked");
    ASSERT_EQ(plain.exit.exitCode, 0) << plain.errors;
    ASSERT_EQ(asked.exit.exitCode, 0) << asked.errors;
    ASSERT_EQ(plain.rows.size(), 5U);
    ASSERT_EQ(asked.rows.size(), 5U);
    std::vector<std::string> header = plain.rows[0];
    header.insert(header.end(), {"asked", "right"});
    EXPECT_EQ(asked.rows[0], header);
    const auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    long questions = 0;
    for (std::size_t panel = 1; panel <= 4; ++panel) {
        const std::vector<std::string>& p = plain.rows[panel];
        const std::vector<std::string>& a = asked.rows[panel];
        ASSERT_EQ(a.size(), header.size());
        const double ownPlain = std::stod(p[column("time_ms")]) - std::stod(p[column("held_ms")]);
        const double ownAsked = std::stod(a[column("time_ms")]) - std::stod(a[column("held_ms")]);
        EXPECT_NEAR(ownAsked, ownPlain, 0.001) << "panel " << panel;
        const long steps = std::stol(a[column("steps")]);
        // The nesting fills have nothing next at their last wait; the container fills' last point waits there.
        const long waits = panel == 1 || panel == 4 ? steps - 1 : steps;
        EXPECT_EQ(std::stol(a[column("asked")]), waits / 100) << "panel " << panel;
        if (std::stol(a[column("asked")]) > 0) {
            EXPECT_GT(std::stod(a[column("held_ms")]), 50000.0) << "panel " << panel;
        }
        EXPECT_LE(std::stol(a[column("right")]), std::stol(a[column("asked")]));
        questions += std::stol(a[column("asked")]);
    }
    EXPECT_EQ(questions, 10);
}

// Asking changes nothing of the fills: with every question answered at once (the exhausted key
// script presses Enter), the trace is byte for byte the one a run without --predict writes, and a
// run without it has the stats' columns of every run, no more.
TEST(PredictRun, AskingLeavesTheFillsAndTheirTraceAsTheyAre) {
    const std::string trace = tempPath("the_trace.csv");
    const CsvRun asked = runWithStats({"--predict", "--trace", trace}, "asked_trace");
    ASSERT_EQ(asked.exit.exitCode, 0) << asked.errors;
    EXPECT_EQ(readWholeFile(trace), readWholeFile(std::string(FESTO_SOURCE_DIR) + "/tests/golden/trace_320x200.csv"));
    std::remove(trace.c_str());
    const CsvRun plain = runWithStats({}, "plain_header");
    ASSERT_FALSE(plain.rows.empty());
    EXPECT_EQ(plain.rows[0],
              (std::vector<std::string>{"panel", "fill", "steps", "pixels", "spans", "fillable_reads", "plots",
                                        "peak_waiting", "time_ms", "stack_per_level", "held_ms"}));
}

TEST(PredictRun, BadValuesAreRefusedBeforeAnythingIsDrawn) {
    for (const std::string value : {"0", "x", "-3", "1.5", "00"}) {
        const CsvRun run = runWithStats({"--predict", value}, "refused");
        EXPECT_EQ(run.exit.exitCode, 2) << value;
        EXPECT_EQ(run.errors,
                  "festo: --predict " + value + ": expected how often to ask, every N-th step, N from 1, e.g. 5\n")
            << value;
        EXPECT_TRUE(run.rows.empty()) << value;
    }
    const CsvRun plain = runWithStats({"--predict", "--plain"}, "refused_plain");
    EXPECT_EQ(plain.exit.exitCode, 2);
    EXPECT_EQ(plain.errors,
              "festo: --predict and --plain: the questions are shown on the strip and over the screen, "
              "which --plain leaves out\n");
}

}  // namespace
