// The per-panel numbers as text: the aligned table and the CSV against literal text, and how
// milliseconds and awkward fill names are written.
#include <gtest/gtest.h>

#include "stats.h"

namespace {

// Numbers of the kind a 640x480 run produces; panel 3 at a speed that makes its time fractional;
// panel 2 held by a pause for 30 s of its time.
const std::vector<PanelStats> smallRun{
    {1, "fillRecursive", 2498, 2498, 0, 9992, 2498, 2425, 37470.0, 32},
    {2, "fillByQueue", 2523, 2527, 0, 10088, 2527, 67, 37845.0, 0, 30000.5},
    {3, "fillByStack", 2531, 2620, 0, 10120, 2620, 1167, 18982.5},
    {4, "fillSpans", 40, 2503, 40, 2672, 0, 20, 3000.125, 48},
};

TEST(Stats, TableAlignsNamesLeftAndNumbersRight) {
    EXPECT_EQ(
        formatStatsTable(smallRun),
        "panel  fill           steps  pixels  spans  fillable reads  plots  peak waiting  time (ms)  stack/level (B)  "
        "held (ms)\n"
        "    1  fillRecursive   2498    2498      0            9992   2498          2425      37470               32  "
        "        0\n"
        "    2  fillByQueue     2523    2527      0           10088   2527            67      37845                0  "
        "  30000.5\n"
        "    3  fillByStack     2531    2620      0           10120   2620          1167    18982.5                0  "
        "        0\n"
        "    4  fillSpans         40    2503     40            2672      0            20   3000.125               48  "
        "        0\n");
}

TEST(Stats, TableColumnsWidenForLargeNumbers) {
    const std::vector<PanelStats> huge{{1, "fillRecursive", 338810, 338810, 0, 1355240, 338810, 337735, 1.5e10}};
    EXPECT_EQ(formatStatsTable(huge),
              "panel  fill            steps  pixels  spans  fillable reads   plots  peak waiting    time (ms)  "
              "stack/level (B)  held (ms)\n"
              "    1  fillRecursive  338810  338810      0         1355240  338810        337735  15000000000          "
              "      0          0\n");
}

TEST(Stats, CsvHasTheHeaderAndOneRowPerPanel) {
    EXPECT_EQ(formatStatsCsv(smallRun),
              "panel,fill,steps,pixels,spans,fillable_reads,plots,peak_waiting,time_ms,stack_per_level,held_ms\n"
              "1,fillRecursive,2498,2498,0,9992,2498,2425,37470,32,0\n"
              "2,fillByQueue,2523,2527,0,10088,2527,67,37845,0,30000.5\n"
              "3,fillByStack,2531,2620,0,10120,2620,1167,18982.5,0,0\n"
              "4,fillSpans,40,2503,40,2672,0,20,3000.125,48,0\n");
}

TEST(Stats, NoPanelsGiveTheHeaderAlone) {
    EXPECT_EQ(formatStatsTable({}),
              "panel  fill  steps  pixels  spans  fillable reads  plots  peak waiting  time (ms)  stack/level (B)  "
              "held (ms)\n");
    EXPECT_EQ(formatStatsCsv({}),
              "panel,fill,steps,pixels,spans,fillable_reads,plots,peak_waiting,time_ms,stack_per_level,held_ms\n");
}

TEST(Stats, CsvQuotesNamesThatNeedIt) {
    const std::vector<PanelStats> odd{{1, "fill, \"odd\"", 1, 1, 0, 4, 1, 1, 15.0}};
    EXPECT_EQ(formatStatsCsv(odd),
              "panel,fill,steps,pixels,spans,fillable_reads,plots,peak_waiting,time_ms,stack_per_level,held_ms\n"
              "1,\"fill, \"\"odd\"\"\",1,1,0,4,1,1,15,0,0\n");
}

TEST(Stats, MillisecondsKeepUpToThreeDecimals) {
    const struct {
        double ms;
        const char* text;
    } cases[] = {
        {0.0, "0"},          {15.0, "15"},           {37.5, "37.5"},          {7.25, "7.25"},
        {0.125, "0.125"},    {1.0625, "1.062"},      {2.9999, "3"},           {0.0004, "0"},
        {120.010, "120.01"}, {1234567.0, "1234567"}, {1e12, "1000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatMilliseconds(c.ms), c.text) << "ms = " << c.ms;
}

}  // namespace
