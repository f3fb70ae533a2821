// The trace file: its exact rows, numbering per panel, failures to open, and what it holds
// when the run ends by a break (255) or by exhausted node memory (203).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "fill_fixture.h"

namespace {

using namespace fillfixture;

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

const char* header = "panel,step,x,y,top,bottom,depth,time_ms\n";

class Trace : public FillTest {
protected:
    void TearDown() override {
        traceClose();
        std::remove(path.c_str());
        FillTest::TearDown();
    }
    std::string path = tracePathFor("file");
};

TEST_F(Trace, PixelRowsOfTheQueueFillInTheHoleOf3x3) {
    open();
    drawHole(3, 3);
    ASSERT_EQ(traceOpen(path), "");
    traceBeginPanel(3);
    fillByQueue(1, 1);
    traceClose();
    // step: waits before the paint; depth: points waiting once the pixel is in the queue.
    EXPECT_EQ(fileText(path), std::string(header) +
                                  "3,0,1,1,,,1,0\n"
                                  "3,1,0,1,,,1,15\n"
                                  "3,1,1,0,,,2,15\n"
                                  "3,1,2,1,,,3,15\n"
                                  "3,1,1,2,,,4,15\n"
                                  "3,2,0,0,,,4,30\n"
                                  "3,2,0,2,,,5,30\n"
                                  "3,3,2,0,,,5,45\n"
                                  "3,4,2,2,,,5,60\n");
}

TEST_F(Trace, SpanRowsCarryTheStartPointAndTheRows) {
    open();
    drawHole(9, 3);
    ASSERT_EQ(traceOpen(path), "");
    traceBeginPanel(4);
    fillSpans(4, 1);
    traceClose();
    EXPECT_EQ(fileText(path), std::string(header) +
                                  "4,0,4,1,0,2,1,0\n"
                                  "4,1,1,0,0,2,2,75\n"
                                  "4,2,7,0,0,2,2,150\n");
}

TEST_F(Trace, StepsCountFromEachPanelsStart) {
    open();
    drawHole(2, 1);
    drawPicture(walledHole(2, 1), 20, 0);
    ASSERT_EQ(traceOpen(path), "");
    traceBeginPanel(1);
    fillRecursive(0, 0);
    traceBeginPanel(2);
    fillByStack(23, 3);
    traceClose();
    EXPECT_EQ(fileText(path), std::string(header) +
                                  "1,0,0,0,,,1,0\n"
                                  "1,1,1,0,,,2,15\n"
                                  "2,0,23,3,,,1,30\n"
                                  "2,1,24,3,,,1,45\n");
}

TEST_F(Trace, OpenFailsWithAReasonAndCreatesNothing) {
    open();
    const std::string missingDir = ::testing::TempDir() + "festo_no_such_dir/trace.csv";
    for (const std::string& bad : {missingDir, ::testing::TempDir()}) {
        const std::string reason = traceOpen(bad);
        EXPECT_NE(reason, "") << bad;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
        EXPECT_NE(reason.find(bad), std::string::npos) << "names the file: " << reason;
    }
    EXPECT_FALSE(exists(missingDir));
    drawHole(1, 1);
    fillRecursive(0, 0);  // tracing stays off: nothing to write to, no crash
}

using TraceDeathTest = Trace;

// The break is pressed at 100 ms: it waits from the seventh pace on, whose key read ends the
// run. The seven paints before it are in the file.
TEST_F(TraceDeathTest, AfterABreakTheFileHoldsEveryPaintUpToIt) {
    open("100:break");
    drawHole(10, 10);
    EXPECT_EXIT(
        {
            traceOpen(path);
            traceBeginPanel(1);
            fillRecursive(5, 5);
        },
        ::testing::ExitedWithCode(255), "");
    const std::vector<TraceRow> rows = readTrace(path);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows.back().step, 6);
    EXPECT_EQ(rows.back().timeMs, 90u);
    EXPECT_EQ(rows.back().depth, 7);
}

// Each push asks twice (the probe, then the node): with five requests met, the third point's
// node is refused. The point was painted, so its row is there.
TEST_F(TraceDeathTest, AfterExhaustedMemoryTheFileHoldsEveryPaintUpToIt) {
    open();
    drawHole(3, 3);
    EXPECT_EXIT(
        {
            traceOpen(path);
            traceBeginPanel(3);
            failNodeRequestsAfter(5, NodeFailure::halt);
            fillByStack(1, 1);
        },
        ::testing::ExitedWithCode(203), "Runtime error 203 at stackPush\n");
    EXPECT_EQ(fileText(path), std::string(header) +
                                  "3,0,1,1,,,1,0\n"
                                  "3,1,0,1,,,1,15\n"
                                  "3,1,1,0,,,2,15\n");
}

}  // namespace
