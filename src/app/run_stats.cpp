// run_stats.cpp - the fills' numbers gathered from their progress records, and written out.
#include "run_stats.h"

#include "fills.h"
#include "outputs.h"
#include "predict.h"
#include "program_end.h"
#include "progress.h"

namespace {
struct StatsState {
    StatsRequest request;
    int output = -1;  // the CSV file's or the table's output (outputs.h)
    bool reported = false;
    PanelStats simulated;  // be the fill's row (its firstWrong from 0), when the last run was the student's
};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): an output of the run, written at its end
StatsState statsState;

// The stats' end report: the numbers of the last run that began its fills, none before one has.
std::string statsAtEnd() {
    progressRecallLastBegun();
    return fillsBegun() || statsState.simulated.firstWrong >= 0 ? statsReport() : "";
}
}  // namespace

bool fillsBegun() {
    bool begun = false;
    for (const FillEntry& entry : fillTable) begun = begun || progressOfPanel(entry.panel).started;
    return begun;
}

std::string statsConfigure(const StatsRequest& request) {
    outputAbandon(statsState.output);
    statsState = StatsState{request, -1, false, {}};
    addEndReport(statsAtEnd);
    if (!request.wanted) return "";
    // The table is an output on standard output like "-" for any other: a write that fails (a
    // full device, a reader that quit, a file size limit) is one line and exit code 2, and no
    // other output may name standard output beside it.
    const bool table = request.csvPath.empty();
    std::string line;
    statsState.output = outputOpen(table ? "stats table" : "stats", table ? "-" : request.csvPath, line);
    return statsState.output < 0 ? "--stats: " + line : "";
}

void statsSetSimulated(const PanelStats& row) { statsState.simulated = row; }
void statsForgetSimulated() { statsState.simulated = PanelStats{}; }

std::vector<PanelStats> statsOfRun() {
    std::vector<PanelStats> stats;
    if (statsState.simulated.firstWrong >= 0) {
        for (const FillEntry& entry : fillTable) {
            PanelStats row{};
            row.panel = entry.panel;
            row.fill = entry.name;
            stats.push_back(entry.panel == statsState.simulated.panel ? statsState.simulated : row);
        }
        return stats;
    }
    for (const FillEntry& entry : fillTable) {
        const FillProgress& p = progressOfPanel(entry.panel);
        stats.push_back(PanelStats{
            entry.panel, entry.name, p.status.steps, p.plots + p.bandPixels, p.spans, p.status.reads, p.plots,
            p.status.peakWaiting, static_cast<double>(progressPacedUs(entry.panel)) / 1000.0,
            static_cast<long long>(p.stackPerLevel), static_cast<double>(progressHeldUs(entry.panel)) / 1000.0});
        if (predictAsked()) {
            const PredictScore score = predictScore(entry.panel);
            stats.back().asked = score.asked;
            stats.back().right = score.right;
        }
    }
    return stats;
}

std::string statsReport() {
    if (!statsState.request.wanted || statsState.reported) return "";
    statsState.reported = true;
    const std::vector<PanelStats> stats = statsOfRun();
    const std::string text = statsState.request.csvPath.empty() ? formatStatsTable(stats) : formatStatsCsv(stats);
    if (std::string line = outputWrite(statsState.output, text.data(), text.size()); !line.empty()) return line;
    return outputCommit(statsState.output);
}
