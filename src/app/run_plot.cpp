// run_plot.cpp - the fills' waiting series into a chart, the chart into an output.
#include "run_plot.h"

#include <algorithm>
#include <array>
#include <cmath>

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
    ChartXAxis axis = ChartXAxis::share;
};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): an output of the run, written at its end
PlotState plotState;

// Each sample at its step, or at the share of the pixels the fill has painted by the end (by
// now, after a break) that it had painted then.
std::vector<ChartSample> samplesOf(const std::vector<WaitingSample>& series, ChartXAxis axis, long long painted) {
    std::vector<ChartSample> samples;
    samples.reserve(series.size());
    const double whole = static_cast<double>(std::max(painted, 1LL));
    for (const WaitingSample& s : series) {
        const long long x =
            axis == ChartXAxis::share
                ? std::llround(static_cast<double>(s.painted) * static_cast<double>(chartShareAxisEnd) / whole)
                : s.step;
        samples.push_back({x, s.waiting});
    }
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
    static constexpr ChartModuleCalls calls{outputWriteAll};
    plotState.render = reinterpret_cast<ChartModuleEntry>(entry)(chartModuleInterface, &calls);
    if (!plotState.render)
        return std::string("cannot draw the plot: ") + chartModuleName + " is from another version of festo";
    return "";
}
}  // namespace

std::string plotConfigure(const std::string& path, ChartXAxis axis) {
    outputAbandon(plotState.output);
    plotState = PlotState{};
    plotState.axis = axis;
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

std::vector<ChartSeries> plotSeriesOfRun(ChartXAxis axis) {
    std::vector<ChartSeries> series;
    for (const FillEntry& entry : fillTable) {
        ChartSeries s = chartSeriesOfPanel(entry.panel);
        const FillProgress& p = progressOfPanel(entry.panel);
        s.samples = samplesOf(progressWaitingSeries(entry.panel), axis, p.plots + p.bandPixels);
        series.push_back(std::move(s));
    }
    return series;
}

std::string plotReport() {
    if (plotState.output < 0 || plotState.reported) return "";
    plotState.reported = true;
    std::vector<unsigned char> png;
    setRuntimePlace("chartRenderPng");
    ChartOptions options;
    options.xAxis = plotState.axis;
    if (options.xAxis == ChartXAxis::share) options.title = "Points waiting in each fill as it paints its region";
    const std::string why = plotState.render(plotSeriesOfRun(options.xAxis), options, png);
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
