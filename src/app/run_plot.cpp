// run_plot.cpp - the fills' waiting series into a chart, the chart into an output.
#include "run_plot.h"

#include "fills.h"
#include "progress.h"
#include "runtime.h"

namespace {
struct PlotState {
    int output = -1;  // outputOpen's id, -1 for none
    bool reported = false;
};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): an output of the run, written at its end
PlotState plotState;

std::vector<ChartSample> samplesOf(const std::vector<WaitingSample>& series) {
    std::vector<ChartSample> samples;
    samples.reserve(series.size());
    for (const WaitingSample& s : series) samples.push_back({s.step, s.waiting});
    return samples;
}
}  // namespace

std::string plotConfigure(const std::string& path) {
    outputAbandon(plotState.output);
    plotState = PlotState{};
    progressRecordWaiting(!path.empty());
    if (path.empty()) return "";
    std::string line;
    plotState.output = outputOpen("plot", path, line);
    return plotState.output < 0 ? line : "";
}

std::vector<ChartSeries> plotSeriesOfRun() {
    std::vector<ChartSeries> series;
    for (const FillEntry& entry : fillTable) {
        ChartSeries s = chartSeriesOfPanel(entry.panel);
        s.samples = samplesOf(progressWaitingSeries(entry.panel));
        series.push_back(std::move(s));
    }
    return series;
}

std::string plotReport() {
    if (plotState.output < 0 || plotState.reported) return "";
    plotState.reported = true;
    std::vector<unsigned char> png;
    if (std::string why = chartRenderPng(plotSeriesOfRun(), ChartOptions{}, png); !why.empty()) {
        outputAbandon(plotState.output);
        return "cannot draw the plot: " + why;
    }
    return outputWrite(plotState.output, png.data(), png.size());
}
