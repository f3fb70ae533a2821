// run_stats.h - the --stats output: each panel's numbers at the end of the run, as a table on
// standard output or as a CSV file.
//
// Who calls it: configureRun (statsConfigure, before anything is drawn). The numbers are
// given at the program's end, whichever it is (the normal end, a break 255, 202, 203), through
// the platform's end reports (addEndReport, program_end.h), where statsConfigure adds the
// stats' report beside the chart's (run_plot.h); a run that ends before any fill began (the
// display cannot be opened) reports nothing. The CSV file is one of the run's outputs
// (outputs.h): written through a temporary and renamed when complete; the table is the output
// "-", a stream on standard output.
//
// The numbers come from the fills' progress records (progress.h): for panel i, the fill's code
// name, its pace calls (steps), pixels painted (plot calls; for the span fill the pixels its
// bands cover), spans drawn, isFillable calls, plot calls, the most points waiting at once,
// the time spent in pace in milliseconds (up to three decimals), and for the recursive fills the
// stack one level takes in bytes, measured from the frames' addresses (0 for the others).
#pragma once

#include <string>
#include <vector>

#include "stats.h"

// Where the numbers go: nowhere, the table on standard output, or a CSV file.
struct StatsRequest {
    bool wanted = false;
    std::string csvPath;  // empty: the table on standard output
};

// Keeps the request and arms the end hook; the CSV file or the table is opened as an output,
// which checks that it can be written. Returns "" or one line saying why not.
std::string statsConfigure(const StatsRequest& request);

// Whether any fill has begun: the end reports have numbers to give only then.
bool fillsBegun();

// Panels 1 to 4 as far as their fills have come; after be the fill (statsSetSimulated), the
// simulated fill's row is its unseen run on the grid with the student's score, the others empty.
std::vector<PanelStats> statsOfRun();

// Be the fill's numbers (simulate.h) are the run's from now on: `row` is its fill's, firstWrong 0 or more; until
// statsForgetSimulated (a run of the fills begins again).
void statsSetSimulated(const PanelStats& row);
void statsForgetSimulated();

// Writes and commits the table or the CSV file, once; later calls do nothing. Returns "" or
// one line saying why it could not be written.
std::string statsReport();
