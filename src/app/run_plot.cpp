// run_plot.cpp - the fills' waiting series into a chart, the chart into an output.
#include "run_plot.h"

#include <array>

#include "fills.h"
#include "modules.h"
#include "outputs.h"
#include "program_end.h"
#include "program_start.h"
#include "progress.h"
#include "run_stats.h"
#include "viewer.h"

namespace {
struct PlotState {
    int output = -1;  // outputOpen's id, -1 for none
    bool reported = false;
    ChartRenderer render = nullptr;  // from the chart's module, loaded when a plot is asked for
};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): an output of the run, written at its end
PlotState plotState;

std::vector<ChartSample> samplesOf(const std::vector<WaitingSample>& series) {
    std::vector<ChartSample> samples;
    samples.reserve(series.size());
    for (const WaitingSample& s : series) samples.push_back({s.step, s.waiting});
    return samples;
}

// The chart's end report: the last run that began its fills, nothing before one has.
std::string plotAtEnd() {
    progressRecallLastBegun();
    return fillsBegun() ? plotReport() : "";
}
}  // namespace

namespace {
// The chart's module (cairo and its fonts), loaded before anything is drawn, so that a run
// that could not chart is refused at its start. Its file missing or broken is an output that
// cannot be written (the caller's exit code 2); memory that runs out while it is mapped is
// a runtime error as anywhere.
std::string loadRenderer() {
    ModuleFailure failure = ModuleFailure::none;
    std::string error;
    void* entry = moduleEntry(chartModuleName, chartModuleEntry, failure, error);
    if (failure == ModuleFailure::noMemory) runtimeError(exitOutOfMemory, "configureRun");
    if (!entry) return "cannot draw the plot: " + error;
    plotState.render = reinterpret_cast<ChartModuleEntry>(entry)(chartModuleInterface);
    if (!plotState.render)
        return std::string("cannot draw the plot: ") + chartModuleName + " is from another version of festo";
    return "";
}
}  // namespace

std::string plotConfigure(const std::string& path) {
    outputAbandon(plotState.output);
    plotState = PlotState{};
    addEndReport(plotAtEnd);
    progressRecordWaiting(!path.empty());
    if (path.empty()) return "";
    std::string line;
    plotState.output = outputOpen("plot", path, line);
    if (plotState.output < 0) return line;
    if (line = loadRenderer(); !line.empty()) {
        outputAbandon(plotState.output);
        plotState.output = -1;
    }
    return line;
}

ChartSeries chartSeriesOfPanel(int panel) {
    // The fill's own words and its panel's colour as the screen shows it.
    const FillEntry& fill = fillOfPanel(panel);
    const PaletteColour colour = paletteColour(fill.colour);
    return {std::string(fill.name) + ": " + fill.waitingWhat, {colour.red, colour.green, colour.blue}, {}};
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
    setRuntimePlace("chartRenderPng");
    const std::string why = plotState.render(plotSeriesOfRun(), ChartOptions{}, png);
    if (why == chartNoMemory) {
        outputAbandon(plotState.output);
        runtimeError(exitOutOfMemory, "chartRenderPng");
    }
    if (!why.empty()) {
        outputAbandon(plotState.output);
        return "cannot draw the plot: " + why;
    }
    return outputWrite(plotState.output, png.data(), png.size());
}
