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

// The expected text is literal, so a change to a heading, the column order, the two-space gap or
// the padding fails here and has to be made on purpose.
TEST(Stats, TableAlignsNamesLeftAndNumbersRight) {
    // A column is as wide as its longest text, heading or cell: the names take 13 characters
    // because of fillRecursive, while 30000.5 has 7 and is padded to the 9 of its heading. Panels
    // 1, 3 and 4 leave out the held time and print 0 for it.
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

// Here the numbers, not the headings, set some widths: 338810 widens steps and plots from 5 to 6,
// and the time grows from 9 to 11, while the reads still fit under their heading.
TEST(Stats, TableColumnsWidenForLargeNumbers) {
    // 1.5e10 ms is too large for a 32-bit integer and must come out in full digits, without an
    // exponent.
    const std::vector<PanelStats> huge{{1, "fillRecursive", 338810, 338810, 0, 1355240, 338810, 337735, 1.5e10}};
    EXPECT_EQ(formatStatsTable(huge),
              "panel  fill            steps  pixels  spans  fillable reads   plots  peak waiting    time (ms)  "
              "stack/level (B)  held (ms)\n"
              "    1  fillRecursive  338810  338810      0         1355240  338810        337735  15000000000          "
              "      0          0\n");
}

TEST(Stats, CsvHasTheHeaderAndOneRowPerPanel) {
    // The same values as in the table, unpadded; the header's names have underscores and no units,
    // so a reader can split each line at the commas.
    EXPECT_EQ(formatStatsCsv(smallRun),
              "panel,fill,steps,pixels,spans,fillable_reads,plots,peak_waiting,time_ms,stack_per_level,held_ms\n"
              "1,fillRecursive,2498,2498,0,9992,2498,2425,37470,32,0\n"
              "2,fillByQueue,2523,2527,0,10088,2527,67,37845,0,30000.5\n"
              "3,fillByStack,2531,2620,0,10120,2620,1167,18982.5,0,0\n"
              "4,fillSpans,40,2503,40,2672,0,20,3000.125,48,0\n");
}

// An empty run is valid input: the header line is still written, with its line break.
TEST(Stats, NoPanelsGiveTheHeaderAlone) {
    // With no names to fit, the fill column shrinks to the 4 characters of its heading.
    EXPECT_EQ(formatStatsTable({}),
              "panel  fill  steps  pixels  spans  fillable reads  plots  peak waiting  time (ms)  stack/level (B)  "
              "held (ms)\n");
    EXPECT_EQ(formatStatsCsv({}),
              "panel,fill,steps,pixels,spans,fillable_reads,plots,peak_waiting,time_ms,stack_per_level,held_ms\n");
}

// A name holding a comma or a quote would otherwise break the row into wrong fields, so it is
// enclosed in quotes and each quote inside it is doubled.
TEST(Stats, CsvQuotesNamesThatNeedIt) {
    const std::vector<PanelStats> odd{{1, "fill, \"odd\"", 1, 1, 0, 4, 1, 1, 15.0}};
    EXPECT_EQ(formatStatsCsv(odd),
              "panel,fill,steps,pixels,spans,fillable_reads,plots,peak_waiting,time_ms,stack_per_level,held_ms\n"
              "1,\"fill, \"\"odd\"\"\",1,1,0,4,1,1,15,0,0\n");
}

// The score columns come with the run that has them: none in a run that asked nothing; asked and
// right in one that asked what comes next (a fill that asked nothing shows 0 of 0); those and the
// first wrong answer in a be-the-fill run (empty where none was wrong, and in the other panels).
TEST(Stats, ScoreColumnsOnlyInARunThatHasThem) {
    // Only the first panel gets the scores; the second keeps its defaults, which shows what a fill
    // without scores prints beside one that has them. An argument of -1 means the run has no such
    // score.
    const auto scored = [](long long asked, long long right, long long firstWrong) {
        PanelStats one{1, "fillRecursive", 5, 5, 0, 20, 5, 3, 0.0};
        PanelStats two{2, "fillByQueue", 6, 6, 0, 24, 6, 2, 0.0};
        one.asked = asked, one.right = right, one.firstWrong = firstWrong;
        return std::vector<PanelStats>{one, two};
    };
    // No line break at the end, so that a case can append its score columns first.
    const std::string header =
        "panel,fill,steps,pixels,spans,fillable_reads,plots,peak_waiting,time_ms,stack_per_level,held_ms";
    // One panel with a score gives the whole run the column. For the first wrong answer, -1 leaves
    // the column out, 0 keeps it with an empty cell, and 2 prints 2; an empty last cell still
    // leaves its comma in the row.
    const struct {
        const char* what;
        std::vector<PanelStats> stats;
        std::string csv;
    } cases[] = {
        {"asked nothing", scored(-1, -1, -1),
         header + "\n1,fillRecursive,5,5,0,20,5,3,0,0,0\n2,fillByQueue,6,6,0,24,6,2,0,0,0\n"},
        {"predict", scored(4, 3, -1),
         header + ",asked,right\n1,fillRecursive,5,5,0,20,5,3,0,0,0,4,3\n2,fillByQueue,6,6,0,24,6,2,0,0,0,0,0\n"},
        {"be the fill, one wrong", scored(4, 3, 2),
         header + ",asked,right,first_wrong\n1,fillRecursive,5,5,0,20,5,3,0,0,0,4,3,2\n"
                  "2,fillByQueue,6,6,0,24,6,2,0,0,0,0,0,\n"},
        {"be the fill, none wrong", scored(4, 4, 0),
         header + ",asked,right,first_wrong\n1,fillRecursive,5,5,0,20,5,3,0,0,0,4,4,\n"
                  "2,fillByQueue,6,6,0,24,6,2,0,0,0,0,0,\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatStatsCsv(c.stats), c.csv) << c.what;
    EXPECT_EQ(formatStatsTable(scored(12, 3, 2)),
              "panel  fill           steps  pixels  spans  fillable reads  plots  peak waiting  time (ms)  "
              "stack/level (B)  held (ms)  asked  right  first wrong\n"
              "    1  fillRecursive      5       5      0              20      5             3          0  "
              "              0          0     12      3            2\n"
              "    2  fillByQueue        6       6      0              24      6             2          0  "
              "              0          0      0      0\n")
        << "an empty first wrong cell leaves no spaces at the line's end";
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
