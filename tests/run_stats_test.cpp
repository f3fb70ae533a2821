// The --stats output: what the CSV file holds after the run's abnormal ends (a break 255, an
// open region 202, no memory 203), written through the platform's end hook, and which paths
// are refused before anything is drawn.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "fill_fixture.h"
#include "program_end.h"
#include "progress.h"
#include "run_stats.h"

namespace {

using namespace fillfixture;

std::vector<std::vector<std::string>> csvRows(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line)) rows.push_back(splitCsv(line));
    return rows;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

class RunStats : public FillTest {
protected:
    void TearDown() override {
        statsConfigure(StatsRequest{});
        clearEndReports();
        std::remove(path.c_str());
        FillTest::TearDown();
    }
    // Panel `panel`'s fill from its seed, with the stats armed to go to `path`.
    void runPanel(int panel, std::int16_t x, std::int16_t y) {
        ASSERT_EQ(statsConfigure(StatsRequest{true, path}), "");
        progressStartRun();
        progressBeginPanel(panel);
        fillOfPanel(panel).fill(x, y);
        progressEndPanel();
    }
    std::string path = tracePathFor("stats");
};

using RunStatsDeathTest = RunStats;

TEST_F(RunStatsDeathTest, AfterABreakTheFileHoldsThePanelsSoFar) {
    open("100:break");
    drawHole(10, 10);
    EXPECT_EXIT(runPanel(1, 5, 5), ::testing::ExitedWithCode(255), "");
    const auto rows = csvRows(path);
    ASSERT_EQ(rows.size(), 5u) << "the header and four panels";
    EXPECT_EQ(rows[0][0], "panel");
    // The seventh wait reads the break (at 105 ms): seven pixels painted, going left from
    // (5, 5) one read each, then up from (0, 5) after the wall on its left.
    ASSERT_EQ(rows[1].size(), 11u);
    EXPECT_EQ(rows[1][10], "0") << "a break that a step read held nothing";
    EXPECT_EQ(std::vector<std::string>(rows[1].begin(), rows[1].begin() + 9),
              (std::vector<std::string>{"1", "fillRecursive", "7", "7", "0", "7", "7", "7", "105"}));
    EXPECT_GT(std::stol(rows[1][9]), 0) << "the stack one level takes, as this build has it";
    EXPECT_EQ(rows[2], (std::vector<std::string>{"2", "fillByQueue", "0", "0", "0", "0", "0", "0", "0", "0", "0"}));
}

TEST_F(RunStatsDeathTest, AfterExhaustedMemoryTheFileHoldsTheCountsUpToThePush) {
    drawHole(3, 3);
    EXPECT_EXIT(
        {
            failNodeRequestsAfter(5, NodeFailure::halt);
            runPanel(3, 1, 1);
        },
        ::testing::ExitedWithCode(203), "Runtime error 203 at stackPush\n");
    // The seed and two neighbours painted; the third push is refused after its plot, so no
    // more than one point waited at once.
    const auto rows = csvRows(path);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3], (std::vector<std::string>{"3", "fillByStack", "1", "3", "0", "2", "3", "1", "15", "0", "0"}));
}

TEST_F(RunStatsDeathTest, AfterAnOpenRegionTheFileHoldsTheSpansDrawn) {
    openSized(2000, 200, 1000, 50, 1029, 59);
    drawPicture(std::vector<std::string>(3, std::string(2000, '#')), -1000, -3);
    drawPicture(std::vector<std::string>(3, std::string(2000, '#')), -1000, 10);
    EXPECT_EXIT(runPanel(4, 5, 5), ::testing::ExitedWithCode(202), "Runtime error 202 at fillSpans\n");
    const auto rows = csvRows(path);
    ASSERT_EQ(rows.size(), 5u);
    const std::vector<std::string>& spans = rows[4];
    EXPECT_EQ(spans[1], "fillSpans");
    EXPECT_GT(std::stol(spans[2]), 100) << "steps";
    EXPECT_EQ(spans[2], spans[4]) << "one step per span";
    EXPECT_EQ(std::stol(spans[3]), std::stol(spans[4]) * 10 * 3) << "10 rows of 3 columns per band";
    EXPECT_EQ(std::stol(spans[7]), std::stol(spans[4])) << "every span still open";
}

// A run that ends before its fills began (the display cannot be opened) has nothing to say.
TEST_F(RunStatsDeathTest, AnEndBeforeTheFillsWritesNothing) {
    EXPECT_EXIT(
        {
            statsConfigure(StatsRequest{true, path});
            progressStartRun();
            haltProgram(255);
        },
        ::testing::ExitedWithCode(255), "");
    EXPECT_FALSE(exists(path));
}

TEST_F(RunStats, PathsThatCannotBeWrittenAreRefusedAndLeaveNothing) {
    const std::string missing = ::testing::TempDir() + "festo_no_such_dir/stats.csv";
    for (const std::string& bad : {missing, ::testing::TempDir()}) {
        const std::string reason = statsConfigure(StatsRequest{true, bad});
        EXPECT_NE(reason.find("cannot write stats \"" + bad + "\": "), std::string::npos) << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
    }
    EXPECT_FALSE(exists(missing));
    EXPECT_EQ(statsConfigure(StatsRequest{true, path}), "");
    EXPECT_FALSE(exists(path)) << "checked, not yet written";
}

TEST_F(RunStats, TheFileIsReplacedWholeAndWrittenOnce) {
    drawHole(3, 3);
    { std::ofstream(path) << std::string(10000, 'x'); }
    runPanel(2, 1, 1);
    EXPECT_EQ(statsReport(), "");
    auto rows = csvRows(path);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2], (std::vector<std::string>{"2", "fillByQueue", "9", "9", "0", "36", "9", "5", "135", "0", "0"}));
    std::remove(path.c_str());
    EXPECT_EQ(statsReport(), "");
    EXPECT_FALSE(exists(path)) << "a second report does nothing";
}

}  // namespace
