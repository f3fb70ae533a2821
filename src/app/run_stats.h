// run_stats.h - the --stats output: each panel's numbers at the end of the run, as a table on
// standard output or as a CSV file.
//
// Who calls it: configureRun (statsConfigure, before anything is drawn), main at the normal
// end (statsReport). The ends inside the platform (a break 255, 202, 203) report through the
// platform's end hook (setEndReport), which statsConfigure arms, for the stats and the plot
// (run_plot.h); a run that ends before any
// fill began (the display cannot be opened) reports nothing.
//
// The numbers come from the fills' progress records (progress.h): for panel i, the fill's code
// name, its pace calls (steps), pixels painted (plot calls; for the span fill the pixels its
// bands cover), spans drawn, isFillable calls, plot calls, the most points waiting at once,
// and the time spent in pace in milliseconds (up to three decimals).
#pragma once

#include <string>
#include <vector>

#include "stats.h"

// Where the numbers go: nowhere, the table on standard output, or a CSV file.
struct StatsRequest {
    bool wanted = false;
    std::string csvPath;  // empty: the table on standard output
};

// Keeps the request and arms the end hook. For a CSV file, checks that it can be written
// (a temporary beside it, removed at once). Returns "" or one line saying why not.
std::string statsConfigure(const StatsRequest& request);

// Panels 1 to 4 as far as their fills have come.
std::vector<PanelStats> statsOfRun();

// Prints or writes the numbers, once; later calls do nothing. Returns "" or one line saying why
// the CSV file could not be written.
std::string statsReport();

// Writes text to path through a temporary beside it renamed over it, so that the file is
// either complete or as it was. Returns "" or one line naming the file and the reason.
std::string statsWriteFile(const std::string& path, const std::string& text);
