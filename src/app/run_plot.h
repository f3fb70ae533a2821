// run_plot.h - the --plot output: a chart (chart.h) of the points each fill kept waiting as it
// painted its region (or, with --plot-axis steps, step by step), written as a PNG after the run.
//
// Who calls it: configureRun (plotConfigure, before anything is drawn: the output is opened
// and the fills' waiting counts are kept from then on, and its end report added beside the
// stats': plotReport at every end, the normal end, a break 255, 202 or 203, where it charts what
// was done so far). The program's end then commits the output with the others.
#pragma once

#include <string>
#include <vector>

#include "chart.h"

// Opens the chart's output (path empty: no chart), with its x axis. "" or the failure line.
std::string plotConfigure(const std::string& path, ChartXAxis axis = ChartXAxis::share);

// Panels 1 to 4's series as far as their fills have come: the waiting counts after each step,
// at the step or at the share of what the fill has painted by now (chartShareAxisEnd: all).
std::vector<ChartSeries> plotSeriesOfRun(ChartXAxis axis);

// Draws the chart and writes it, once; later calls do nothing. "" or the failure line.
std::string plotReport();
