// stats.h - the numbers of a run, one record per panel, as an aligned table for standard output
// (--stats) or as CSV.
//
// Who calls it: the program at the end of a run, with the counts it gathered during the fills.
// Formatting only: no counting, no output of its own.
#pragma once

#include <string>
#include <vector>

struct PanelStats {
    int panel = 0;                // 1 to 4
    std::string fill;             // the fill's code name, e.g. "fillByQueue"
    long long steps = 0;          // pace calls
    long long pixels = 0;         // pixels painted
    long long spans = 0;          // spans drawn
    long long fillableReads = 0;  // isFillable calls
    long long plots = 0;          // plot calls
    long long peakWaiting = 0;    // most points waiting at once: nesting depth or container size
    double timeMs = 0.0;          // time spent in pace, in milliseconds
    long long stackPerLevel = 0;  // the recursive fills: stack bytes one level takes; 0 for the others
    double heldMs = 0.0;          // of timeMs, what keys held the fill: pauses, step keys, key reads' waits
    // A run that asked what comes next (--predict, the console's p) or a be-the-fill run
    // (simulate.h): the questions answered and how many of them right; -1 in a run that asked
    // none, whose stats have no such columns. firstWrong, be the fill's alone: the first wrong
    // answer (1-based, 0 none), -1 outside a be-the-fill run, whose stats have no such column.
    long long asked = -1;
    long long right = -1;
    long long firstWrong = -1;
};

// Milliseconds with up to three decimals and no trailing zeros: 1500 -> "1500", 37.5 -> "37.5",
// 0.0125 -> "0.013" (rounded to the nearest thousandth).
std::string formatMilliseconds(double ms);

// A header row, then one row per record in the order given; columns two spaces apart, numbers
// right-aligned, names left-aligned; every line ends with "\n" and has no trailing spaces. Where a
// record has asked, the columns "asked" and "right" follow, and "first wrong" too where a record
// has one (empty where no answer was wrong).
std::string formatStatsTable(const std::vector<PanelStats>& stats);

// The header "panel,fill,steps,pixels,spans,fillable_reads,plots,peak_waiting,time_ms,
// stack_per_level,held_ms" (and ",asked,right" where a record has them, ",asked,right,first_wrong"
// where a record has a first wrong answer), then
// one row per record; a fill name holding a comma, a quote or a line break is quoted.
std::string formatStatsCsv(const std::vector<PanelStats>& stats);
