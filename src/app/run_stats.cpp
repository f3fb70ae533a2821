// run_stats.cpp - the fills' numbers gathered from their progress records, and written out.
#include "run_stats.h"

#include <cstdio>

#include "fills.h"
#include "progress.h"
#include "run_plot.h"
#include "runtime.h"

namespace {
struct StatsState {
    StatsRequest request;
    int output = -1;  // the CSV file's output (runtime.h), -1 for the table
    bool reported = false;
};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): an output of the run, written at its end
StatsState statsState;

// The end hook, for the stats and the chart (run_plot.h): only a run that has begun its fills
// has numbers to report. When both fail, the first line is said here, the second returned.
std::string reportAtEnd() {
    bool begun = false;
    for (const FillEntry& entry : fillTable) begun = begun || progressOfPanel(entry.panel).started;
    if (!begun) return "";
    std::string statsLine = statsReport();
    std::string plotLine = plotReport();
    if (statsLine.empty()) return plotLine;
    if (!plotLine.empty()) reportLine(statsLine);
    return plotLine.empty() ? statsLine : plotLine;
}
}  // namespace

std::string statsConfigure(const StatsRequest& request) {
    outputAbandon(statsState.output);
    statsState = StatsState{request, -1, false};
    setEndReport(reportAtEnd);  // armed without stats too: the chart is reported there
    if (!request.wanted) return "";
    if (!request.csvPath.empty()) {
        std::string line;
        statsState.output = outputOpen("stats", request.csvPath, line);
        if (statsState.output < 0) return "--stats: " + line;
    }
    return "";
}

std::vector<PanelStats> statsOfRun() {
    std::vector<PanelStats> stats;
    for (const FillEntry& entry : fillTable) {
        const FillProgress& p = progressOfPanel(entry.panel);
        stats.push_back(PanelStats{entry.panel, entry.name, p.status.steps, p.plots + p.bandPixels, p.spans,
                                   p.status.reads, p.plots, p.status.peakWaiting,
                                   static_cast<double>(progressPacedUs(entry.panel)) / 1000.0,
                                   static_cast<long long>(p.stackPerLevel)});
    }
    return stats;
}

std::string statsReport() {
    if (!statsState.request.wanted || statsState.reported) return "";
    statsState.reported = true;
    const std::vector<PanelStats> stats = statsOfRun();
    if (statsState.output < 0) {
        std::fputs(formatStatsTable(stats).c_str(), stdout);
        std::fflush(stdout);
        return "";
    }
    const std::string csv = formatStatsCsv(stats);
    if (std::string line = outputWrite(statsState.output, csv.data(), csv.size()); !line.empty()) return line;
    return outputCommit(statsState.output);
}
