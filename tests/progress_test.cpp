// The fills' progress records: counts and waiting points per panel against what the fill did
// (its trace and the pixel operations' calls), the waiting series step by step, and the state
// from waiting through running to done.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fill_fixture.h"
#include "panel_status.h"
#include "progress.h"
#include "run_plot.h"

// Found by gtest's printer beside the type (the global namespace).
void PrintTo(const WaitingSample& s, std::ostream* out) {
    *out << '(' << s.step << ',' << s.waiting << ',' << s.painted << ')';
}

namespace {

using namespace fillfixture;

struct ProgressCase {
    int panel;  // the fill of that panel, counted as that panel
    int holeWidth, holeHeight, seedX, seedY;
    long bandPixels;
    std::vector<WaitingSample> series;  // (waits so far, points waiting) at each wait, then at the end
};

void PrintTo(const ProgressCase& c, std::ostream* out) { *out << fillOfPanel(c.panel).name; }

class Progress : public FillTest, public ::testing::WithParamInterface<ProgressCase> {
protected:
    void TearDown() override {
        progressRecordWaiting(false);
        FillTest::TearDown();
    }
};

TEST_P(Progress, CountsWhatTheFillDidAndItsWaitingPointsStepByStep) {
    const ProgressCase& c = GetParam();
    drawHole(c.holeWidth, c.holeHeight);
    progressStartRun(fillNames());
    progressRecordWaiting(true);
    const int panel = c.panel;
    EXPECT_EQ(progressOfPanel(panel).status.state, FillState::waiting);
    EXPECT_STREQ(progressOfPanel(panel).status.shortName, fillOfPanel(panel).shortName);
    progressBeginPanel(panel);
    EXPECT_EQ(progressOfPanel(panel).status.state, FillState::running);
    const FillOutcome run = runFill(fillOfPanel(panel).fill, c.seedX, c.seedY);
    progressEndPanel();

    const FillProgress& p = progressOfPanel(panel);
    EXPECT_EQ(p.status.state, FillState::done);
    EXPECT_TRUE(p.started);
    EXPECT_EQ(p.status.steps, run.steps);
    EXPECT_EQ(p.status.reads, run.reads);
    EXPECT_EQ(p.plots, run.plots);
    EXPECT_EQ(p.spans, run.spans);
    EXPECT_EQ(p.status.painted, run.plots + run.spans) << "pixels, or spans for the span fill";
    EXPECT_EQ(p.bandPixels, c.bandPixels);
    EXPECT_EQ(p.status.waiting, 0) << "nothing waits once the fill has returned";
    EXPECT_EQ(p.status.peakWaiting, run.maxDepth()) << "the trace's depth: container size or nesting";
    EXPECT_EQ(p.pacedUs, run.elapsedMs * 1000);
    EXPECT_EQ(progressPacedUs(panel), p.pacedUs);
    EXPECT_DOUBLE_EQ(p.status.pacedMs, static_cast<double>(run.elapsedMs));
    // The series' steps and waiting points; the pixels painted by each sample only grow, from
    // the first step's to the fill's whole.
    std::vector<WaitingSample> stepsAndWaiting;
    long long paintedBefore = 0;
    for (const WaitingSample& s : progressWaitingSeries(panel)) {
        stepsAndWaiting.push_back({s.step, s.waiting});
        EXPECT_GE(s.painted, std::max(paintedBefore, 1LL)) << "at step " << s.step;
        paintedBefore = s.painted;
    }
    EXPECT_EQ(stepsAndWaiting, c.series);
    EXPECT_EQ(paintedBefore, p.plots + p.bandPixels) << "the last sample has the fill's whole";
    EXPECT_EQ(progressOfPanel(panel % 4 + 1).status.state, FillState::waiting) << "the others untouched";
}

INSTANTIATE_TEST_SUITE_P(
    Fills, Progress,
    ::testing::Values(
        // The chain of open calls: one deeper at each of the nine pixels.
        ProgressCase{
            1, 3, 3, 1, 1, 0, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 0}}},
        ProgressCase{
            2, 3, 3, 1, 1, 0, {{0, 1}, {1, 4}, {2, 5}, {3, 5}, {4, 5}, {5, 4}, {6, 3}, {7, 2}, {8, 1}, {9, 0}}},
        // At most five after the second pop, as in the stack fill's worked example.
        ProgressCase{
            3, 3, 3, 1, 1, 0, {{0, 1}, {1, 4}, {2, 5}, {3, 4}, {4, 3}, {5, 3}, {6, 2}, {7, 2}, {8, 1}, {9, 0}}},
        // Spans at columns 4, 1 and 7, each 3 rows of 3 columns; 1 and 7 open while 4 is.
        ProgressCase{4, 9, 3, 4, 1, 27, {{0, 1}, {1, 2}, {2, 2}, {3, 0}}}),
    [](const auto& p) { return std::string(fillOfPanel(p.param.panel).name); });

TEST_F(FillTest, WaitingSeriesIsKeptOnlyWhenAsked) {
    drawHole(3, 3);
    progressStartRun();
    progressBeginPanel(2);
    fillByQueue(1, 1);
    progressEndPanel();
    EXPECT_TRUE(progressWaitingSeries(2).empty());
    EXPECT_EQ(progressOfPanel(2).status.steps, 9);
}

// The chart's samples from a run's series: at the step, or at the share of the pixels the fill
// painted that it had painted then, to the whole (chartShareAxisEnd) at its end, whatever its
// count of steps.
TEST_F(FillTest, ThePlotsSamplesRunToTheWholeOfWhatEachFillPainted) {
    progressStartRun(fillNames());
    progressRecordWaiting(true);
    for (int panel = 1; panel <= 4; ++panel) {
        drawHole(9, 5);
        progressBeginPanel(panel);
        fillOfPanel(panel).fill(4, 2);
        progressEndPanel();
    }
    const std::vector<ChartSeries> share = plotSeriesOfRun(ChartXAxis::share);
    const std::vector<ChartSeries> steps = plotSeriesOfRun(ChartXAxis::steps);
    progressRecordWaiting(false);
    ASSERT_EQ(share.size(), 4u);
    for (int panel = 1; panel <= 4; ++panel) {
        const std::vector<ChartSample>& s = share.at(static_cast<std::size_t>(panel - 1)).samples;
        const std::vector<ChartSample>& t = steps.at(static_cast<std::size_t>(panel - 1)).samples;
        const std::vector<WaitingSample>& kept = progressWaitingSeries(panel);
        ASSERT_EQ(s.size(), kept.size());
        ASSERT_EQ(t.size(), kept.size());
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s.back().step, chartShareAxisEnd) << fillOfPanel(panel).name << " ends with the whole painted";
        EXPECT_EQ(t.back().step, progressOfPanel(panel).status.steps) << "the step axis: its steps";
        for (std::size_t i = 0; i < s.size(); ++i) {
            EXPECT_EQ(t[i].step, kept[i].step);
            EXPECT_EQ(s[i].waiting, kept[i].waiting);
            EXPECT_EQ(t[i].waiting, kept[i].waiting);
            if (i > 0) {
                EXPECT_GE(s[i].step, s[i - 1].step) << "the share only grows";
            }
        }
        // The span fill's first span paints a column of its region at once.
        const FillProgress& p = progressOfPanel(panel);
        EXPECT_EQ(s.front().step, std::llround(static_cast<double>(kept.front().painted) * chartShareAxisEnd /
                                               static_cast<double>(p.plots + p.bandPixels)));
    }
}

// A pause holds the step in pace: its time, the key reads' included, is the panel's paced time.
TEST_F(FillTest, PacedTimeHoldsThePausesAndTheKeyReads) {
    open("20:space 1000:a");
    drawHole(3, 3);
    progressStartRun();
    progressBeginPanel(1);
    fillRecursive(1, 1);
    progressEndPanel();
    // Nine waits; the second reads the space and the letter (pressed at 1000 ms), 100 ms each.
    EXPECT_EQ(progressOfPanel(1).pacedUs, (1000 + 100 + 7 * 15) * 1000u);
    EXPECT_EQ(progressOfPanel(1).status.state, FillState::done);
}

// The end's numbers are those of the last run that began a fill: a run started after it that
// has begun none (the editor's scene, a restart before its first step) gives it back; a run
// that has begun one keeps its own.
struct RecallCase {
    const char* name;
    int laterPanel;  // the later run's fill, 0 for none begun
    int panelStarted, panelNotStarted;
    long long steps;  // of panelStarted after the recall
};

class Recall : public FillTest, public ::testing::WithParamInterface<RecallCase> {};

TEST_P(Recall, TheEndHasTheLastRunThatBeganAFill) {
    const RecallCase& c = GetParam();
    drawHole(3, 3);
    progressStartRun();
    progressBeginPanel(2);
    fillByQueue(1, 1);
    progressEndPanel();
    progressStartRun();  // the editor's scene
    progressStartRun();  // and the run that follows it
    if (c.laterPanel != 0) {
        drawHole(3, 3);
        progressBeginPanel(c.laterPanel);
        fillRecursive(1, 1);
        progressEndPanel();
    }
    progressRecallLastBegun();
    EXPECT_TRUE(progressOfPanel(c.panelStarted).started);
    EXPECT_EQ(progressOfPanel(c.panelStarted).status.steps, c.steps);
    EXPECT_EQ(progressOfPanel(c.panelStarted).status.state, FillState::done);
    EXPECT_FALSE(progressOfPanel(c.panelNotStarted).started);
}

INSTANTIATE_TEST_SUITE_P(Runs, Recall,
                         ::testing::Values(RecallCase{"NoneBegunLater", 0, 2, 1, 9},
                                           RecallCase{"OneBegunLater", 1, 1, 2, 9}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
