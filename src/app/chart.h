// chart.h - a PNG chart of the points each fill keeps waiting as it goes (across the share of its
// region painted, or step by step): one line per fill in its panel's colour, on round-numbered
// axes, with a title and a legend.
//
// Who calls it: the program at the end of a run asked for a plot, with the samples it gathered
// during the fills (through the module below); it decides where the returned bytes go. The chart is drawn with cairo in
// memory and touches no file, no screen and no graphics state of the demonstration.
//
// A series may hold millions of samples: each is reduced to its first, last, lowest and highest
// sample per pixel column before drawing, so every peak stays visible. Text is set in the
// system's DejaVu Sans (Debian package fonts-dejavu-core); without any font, cairo draws it in
// its own built-in face.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ChartColour {
    std::uint8_t r, g, b;
};

// One step of a fill: where it is on the x axis (the waits it has had so far, or the share of
// its region painted, chartShareAxisEnd for the whole) and the points waiting after it.
struct ChartSample {
    long long step;
    long long waiting;
};

// The x axis: the step, from 0 to the longest fill's last; or the share of its region each fill
// has painted, in hundredths of a percent (0 to chartShareAxisEnd), labelled 0 to 100 %.
enum class ChartXAxis { steps, share };
constexpr long long chartShareAxisEnd = 10000;

struct ChartSeries {
    std::string name;  // legend text
    ChartColour colour;
    std::vector<ChartSample> samples;  // any order; negative values count as 0
};

// linear: 0 to a round maximum. logarithmic: the position of v follows log10(1 + v), so 0
// stays on the axis and the ticks fall on 0, 1, 10, 100, ...
enum class ChartScale { linear, logarithmic };

struct ChartOptions {
    int width = 1280;  // pixels, chartMinWidth to chartMaxSide
    int height = 720;  // pixels, chartMinHeight to chartMaxSide
    std::string title = "Points waiting in each fill, step by step";
    ChartXAxis xAxis = ChartXAxis::steps;
    ChartScale stepScale = ChartScale::linear;  // the share axis is always linear
    ChartScale waitingScale = ChartScale::logarithmic;
};

constexpr int chartMinWidth = 640;  // room for the legend and the axes' labels
constexpr int chartMinHeight = 360;
constexpr int chartMaxSide = 8192;

// Where the data go in the image: the plot area's edges in pixels (left < right, top < bottom)
// and the values at its right and top edges; step 0 and waiting 0 sit on the left and bottom.
struct ChartFrame {
    double left, top, right, bottom;
    double stepMax, waitingMax;
    ChartScale stepScale, waitingScale;
    ChartXAxis xAxis = ChartXAxis::steps;
};

// Panel 1 to 4's series with no samples yet: the legend text names the panel's fill and what
// its waiting points are; the colour is the panel's (red, blue, green, yellow). Defined with the
// run's plot (run_plot.cpp), which knows the fills; the module knows only the drawing.
ChartSeries chartSeriesOfPanel(int panel);

// The frame that chartRenderPng uses for these series and options.
ChartFrame chartFrameOf(const std::vector<ChartSeries>& series, const ChartOptions& options);
double chartX(const ChartFrame& frame, double step);     // pixel column of a step
double chartY(const ChartFrame& frame, double waiting);  // pixel row of a waiting count

// Draws the chart and stores it as PNG bytes in png (RGB, 8 bits). Returns "" on success,
// otherwise one line saying why not (chartNoMemory when memory ran out), with png left empty.
// Throws nothing. The drawing runs in a child process (a fork of the caller), which ends
// before this returns.
std::string chartRenderPng(const std::vector<ChartSeries>& series, const ChartOptions& options,
                           std::vector<unsigned char>& png);
constexpr const char* chartNoMemory = "chart: out of memory";

// The program draws its chart through the module festo-chart.so (modules.h), the only part of
// it that maps cairo: its one entry, a C function, is handed the program's calls that the module
// may make (it binds to nothing of the program by name) and gives chartRenderPng, or null when
// the interface number is not the one it was built with.
using ChartRenderer = std::string (*)(const std::vector<ChartSeries>&, const ChartOptions&,
                                      std::vector<unsigned char>&);
struct ChartModuleCalls {
    // The drawing process's pipe written whole: outputWriteAll (outputs.h).
    std::string (*writeAll)(int fd, const void* bytes, std::size_t size);
};
constexpr const char* chartModuleName = "festo-chart.so";
constexpr const char* chartModuleEntry = "festoChartRenderer";
constexpr int chartModuleInterface = 3;
using ChartModuleEntry = ChartRenderer (*)(int interface, const ChartModuleCalls* calls);
// The entry: `calls` kept for the drawings to come. Where the chart's code is linked in (the unit
// tests), it is called the same way before the first chartRenderPng.
extern "C" ChartRenderer festoChartRenderer(int interface, const ChartModuleCalls* calls);
