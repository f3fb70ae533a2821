// chart.cpp - the waiting-points chart, drawn with cairo into an RGB image and encoded as PNG.
//
// Built into the module festo-chart.so (chart.h), so that only a run with --plot maps cairo; the
// unit tests link it directly. It uses nothing of the rest of the program.
#include "chart.h"

#include <cairo.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <numbers>

namespace {

struct Rgb {
    double r, g, b;
};

// A light page: the panel colours are dark enough for it, and every line gets a dark casing so
// that the yellow of panel 4 stands out as well.
constexpr Rgb pageColour{1.0, 1.0, 1.0};
constexpr Rgb plotColour{0.972, 0.972, 0.978};
constexpr Rgb gridColour{0.855, 0.855, 0.875};
constexpr Rgb minorGridColour{0.925, 0.925, 0.937};
constexpr Rgb axisColour{0.33, 0.33, 0.36};
constexpr Rgb textColour{0.12, 0.12, 0.14};
constexpr Rgb quietTextColour{0.40, 0.40, 0.44};
constexpr Rgb casingColour{0.16, 0.16, 0.18};
constexpr const char* fontFamily = "DejaVu Sans";

void setColour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }
void setColour(cairo_t* cr, ChartColour c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

// ---- numbers and axes ----

// A count with its thousands grouped: 1234567 -> "1,234,567".
std::string groupedCount(double value) {
    std::string digits = std::to_string(static_cast<long long>(std::llround(value)));
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
    return digits;
}

// 1, 2 or 5 times a power of ten, at least 1, near raw: a tick distance people read at a glance.
double roundTickStep(double raw) {
    if (raw <= 1.0) return 1.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double ratio = raw / magnitude;
    return magnitude * (ratio < 1.5 ? 1.0 : ratio < 3.0 ? 2.0 : ratio < 7.0 ? 5.0 : 10.0);
}

// Logarithmic: the power of ten that holds dataMax. Linear: a multiple of the tick step that
// holds dataMax (rounded up), or dataMax itself (the step axis ends where the longest fill
// ends). Never below 5, so that an all-zero or empty series still has an axis.
double axisMax(ChartScale scale, double dataMax, bool roundedUp) {
    if (scale == ChartScale::logarithmic)
        return std::max(10.0, std::pow(10.0, std::ceil(std::log10(std::max(dataMax, 1.0)))));
    const double step = roundTickStep(dataMax / 6.0);
    return std::max(5.0, roundedUp ? std::ceil(dataMax / step) * step : dataMax);
}

double linearTickStep(double max) { return roundTickStep(max / 6.0); }

std::vector<double> majorTicks(ChartScale scale, double max) {
    std::vector<double> ticks{0.0};
    if (scale == ChartScale::logarithmic) {
        for (double t = 1.0; t <= max * 1.000001; t *= 10.0) ticks.push_back(t);
    } else {
        const double step = linearTickStep(max);
        for (int i = 1; i * step <= max * 1.000001; ++i) ticks.push_back(i * step);
    }
    return ticks;
}

// The faint lines between the powers of ten of a logarithmic axis: 2 and 5 times each.
std::vector<double> minorTicks(ChartScale scale, double max) {
    std::vector<double> ticks;
    if (scale != ChartScale::logarithmic) return ticks;
    for (double t = 1.0; t < max; t *= 10.0) {
        ticks.push_back(2.0 * t);
        ticks.push_back(5.0 * t);
    }
    return ticks;
}

// Where v lies between 0 and max, as a fraction.
double axisFraction(ChartScale scale, double max, double v) {
    v = std::max(v, 0.0);
    if (scale == ChartScale::logarithmic) return std::log10(1.0 + v) / std::log10(1.0 + max);
    return v / max;
}

long long seriesPeak(const ChartSeries& s) {
    long long peak = 0;
    for (const ChartSample& sample : s.samples) peak = std::max(peak, sample.waiting);
    return peak;
}

void dataMaxima(const std::vector<ChartSeries>& series, double& stepMax, double& waitingMax) {
    stepMax = 0.0;
    waitingMax = 0.0;
    for (const ChartSeries& s : series) {
        for (const ChartSample& sample : s.samples) {
            stepMax = std::max(stepMax, static_cast<double>(sample.step));
            waitingMax = std::max(waitingMax, static_cast<double>(sample.waiting));
        }
    }
}

// ---- layout ----

// Sizes follow the image: 1 at 1280x720, so that a small or a huge chart looks the same.
struct Type {
    double unit, title, label, tick, legend;
};

Type typeFor(const ChartOptions& options) {
    const double unit = std::clamp(std::min(options.width / 1280.0, options.height / 720.0), 0.75, 6.0);
    return {unit, 22.0 * unit, 15.0 * unit, 13.0 * unit, 14.0 * unit};
}

void useFont(cairo_t* cr, double size, bool bold) {
    cairo_select_font_face(cr, fontFamily, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

double textWidth(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    return extents.x_advance;
}

// One legend entry: a line sample, the series's name, and its peak in a quieter colour.
struct LegendEntry {
    std::size_t series;
    double x, baseline;
    std::string peak;
};

struct Layout {
    Type type;
    double margin;
    double titleBaseline;
    std::vector<LegendEntry> legend;
    ChartFrame frame;
};

std::string peakText(const ChartSeries& s) {
    return s.samples.empty() ? "no samples" : "peak " + groupedCount(static_cast<double>(seriesPeak(s)));
}

double swatchWidth(const Type& type) { return 30.0 * type.unit; }

double legendEntryWidth(cairo_t* cr, const Type& type, const ChartSeries& s, const std::string& peak) {
    useFont(cr, type.legend, false);
    const double name = textWidth(cr, s.name);
    return swatchWidth(type) + 8.0 * type.unit + name + 7.0 * type.unit + textWidth(cr, peak);
}

// Lays the entries out in rows under the title, as many per row as fit, each row centred.
// Returns the bottom of the last row.
double placeLegend(cairo_t* cr, const std::vector<ChartSeries>& series, const ChartOptions& options, Layout& layout) {
    const Type& type = layout.type;
    const double gap = 26.0 * type.unit, rowHeight = 1.7 * type.legend, room = options.width - 2.0 * layout.margin;
    double top = layout.titleBaseline + 0.9 * type.title;
    std::size_t first = 0;
    while (first < series.size()) {
        std::vector<double> widths;
        double rowWidth = 0.0;
        for (std::size_t i = first; i < series.size(); ++i) {
            const double w = legendEntryWidth(cr, type, series[i], peakText(series[i]));
            if (!widths.empty() && rowWidth + gap + w > room) break;
            rowWidth += (widths.empty() ? 0.0 : gap) + w;
            widths.push_back(w);
        }
        double x = (options.width - rowWidth) / 2.0;
        for (double w : widths) {
            layout.legend.push_back({first, x, top + 0.5 * rowHeight + 0.35 * type.legend, peakText(series[first])});
            x += w + gap;
            ++first;
        }
        top += rowHeight;
    }
    return top;
}

double widestTickLabel(cairo_t* cr, const Type& type, ChartScale scale, double max) {
    useFont(cr, type.tick, false);
    double widest = 0.0;
    for (double t : majorTicks(scale, max)) widest = std::max(widest, textWidth(cr, groupedCount(t)));
    return widest;
}

// An x tick's label: the step, or the share in percent.
std::string xTickLabel(const ChartFrame& f, double t) {
    if (f.xAxis == ChartXAxis::share) return groupedCount(t * 100.0 / static_cast<double>(chartShareAxisEnd));
    return groupedCount(t);
}

double widestXTickLabel(cairo_t* cr, const Type& type, const ChartFrame& f) {
    useFont(cr, type.tick, false);
    double widest = 0.0;
    for (double t : majorTicks(f.stepScale, f.stepMax)) widest = std::max(widest, textWidth(cr, xTickLabel(f, t)));
    return widest;
}

Layout layoutFor(cairo_t* cr, const std::vector<ChartSeries>& series, const ChartOptions& options) {
    Layout layout{};
    layout.type = typeFor(options);
    const Type& type = layout.type;
    layout.margin = 18.0 * type.unit;
    layout.titleBaseline = layout.margin + 0.8 * type.title;
    ChartFrame& f = layout.frame;
    f.xAxis = options.xAxis;
    f.stepScale = f.xAxis == ChartXAxis::share ? ChartScale::linear : options.stepScale;
    f.waitingScale = options.waitingScale;
    double stepData = 0.0, waitingData = 0.0;
    dataMaxima(series, stepData, waitingData);
    f.stepMax =
        f.xAxis == ChartXAxis::share ? static_cast<double>(chartShareAxisEnd) : axisMax(f.stepScale, stepData, false);
    f.waitingMax = axisMax(f.waitingScale, waitingData, true);
    const double tickLength = 6.0 * type.unit, labelGap = 8.0 * type.unit;
    f.top = placeLegend(cr, series, options, layout) + 0.5 * type.tick + 8.0 * type.unit;
    f.left = layout.margin + type.label + labelGap + widestTickLabel(cr, type, f.waitingScale, f.waitingMax) +
             labelGap + tickLength;
    f.right = options.width - layout.margin - widestXTickLabel(cr, type, f) / 2.0;
    f.bottom = options.height - layout.margin - type.label - labelGap - type.tick - labelGap - tickLength;
    f.left = std::round(f.left);
    f.right = std::round(f.right);
    f.top = std::round(f.top);
    f.bottom = std::round(f.bottom);
    return layout;
}

// ---- drawing ----

void drawText(cairo_t* cr, const std::string& text, double x, double baseline) {
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, text.c_str());
}

// The title's size, smaller than usual if that is what it takes to fit between the margins.
void useTitleFont(cairo_t* cr, const ChartOptions& options, const Layout& layout) {
    useFont(cr, layout.type.title, true);
    const double room = options.width - 2.0 * layout.margin, width = textWidth(cr, options.title);
    if (width > room) useFont(cr, layout.type.title * room / width, true);
}

void drawTitle(cairo_t* cr, const ChartOptions& options, const Layout& layout) {
    useTitleFont(cr, options, layout);
    setColour(cr, textColour);
    drawText(cr, options.title, (options.width - textWidth(cr, options.title)) / 2.0, layout.titleBaseline);
}

double lineWidth(const Type& type) { return std::max(2.0, 2.2 * type.unit); }
double casingWidth(const Type& type) { return lineWidth(type) + std::max(1.6, 1.8 * type.unit); }

// Strokes the current path twice: a dark casing, then the series colour on top of it.
void strokeCased(cairo_t* cr, const Type& type, ChartColour colour) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, casingWidth(type));
    setColour(cr, casingColour);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, lineWidth(type));
    setColour(cr, colour);
    cairo_stroke(cr);
}

void drawLegend(cairo_t* cr, const std::vector<ChartSeries>& series, const Layout& layout) {
    const Type& type = layout.type;
    for (const LegendEntry& entry : layout.legend) {
        const ChartSeries& s = series[entry.series];
        const double middle = entry.baseline - 0.35 * type.legend;
        cairo_move_to(cr, entry.x + 2.0 * type.unit, middle);
        cairo_line_to(cr, entry.x + swatchWidth(type) - 2.0 * type.unit, middle);
        strokeCased(cr, type, s.colour);
        useFont(cr, type.legend, false);
        const double nameX = entry.x + swatchWidth(type) + 8.0 * type.unit;
        setColour(cr, textColour);
        drawText(cr, s.name, nameX, entry.baseline);
        setColour(cr, quietTextColour);
        drawText(cr, entry.peak, nameX + textWidth(cr, s.name) + 7.0 * type.unit, entry.baseline);
    }
}

// Thin lines a whole number of pixels wide, on whole pixels, so that they stay sharp.
double thinLineWidth(const Type& type) { return std::max(1.0, std::round(type.unit)); }
double onPixels(double at, double width) { return std::round(at) + (static_cast<int>(width) % 2 ? 0.5 : 0.0); }

// Faint lines between the powers of ten of logarithmic axes, stronger lines at the ticks.
// One line across the plot at each waiting tick and one down it at each step tick.
void addGridLines(cairo_t* cr, const ChartFrame& f, const std::vector<double>& waitingTicks,
                  const std::vector<double>& stepTicks, double width) {
    for (double t : waitingTicks) {
        const double y = onPixels(chartY(f, t), width);
        cairo_move_to(cr, f.left, y);
        cairo_line_to(cr, f.right, y);
    }
    for (double t : stepTicks) {
        const double x = onPixels(chartX(f, t), width);
        cairo_move_to(cr, x, f.top);
        cairo_line_to(cr, x, f.bottom);
    }
}

void drawGrid(cairo_t* cr, const Layout& layout) {
    const ChartFrame& f = layout.frame;
    const double width = thinLineWidth(layout.type);
    cairo_set_line_width(cr, width);
    setColour(cr, minorGridColour);
    addGridLines(cr, f, minorTicks(f.waitingScale, f.waitingMax), minorTicks(f.stepScale, f.stepMax), width);
    cairo_stroke(cr);
    setColour(cr, gridColour);
    addGridLines(cr, f, majorTicks(f.waitingScale, f.waitingMax), majorTicks(f.stepScale, f.stepMax), width);
    cairo_stroke(cr);
}

// The two axes, the tick marks and their labels.
void drawAxes(cairo_t* cr, const Layout& layout) {
    const ChartFrame& f = layout.frame;
    const Type& type = layout.type;
    const double tickLength = 6.0 * type.unit, labelGap = 8.0 * type.unit;
    const double width = thinLineWidth(type);
    setColour(cr, axisColour);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, onPixels(f.left, width), f.top);
    cairo_line_to(cr, onPixels(f.left, width), onPixels(f.bottom, width));
    cairo_line_to(cr, f.right, onPixels(f.bottom, width));
    for (double t : majorTicks(f.waitingScale, f.waitingMax)) {
        cairo_move_to(cr, f.left, onPixels(chartY(f, t), width));
        cairo_rel_line_to(cr, -tickLength, 0.0);
    }
    for (double t : majorTicks(f.stepScale, f.stepMax)) {
        cairo_move_to(cr, onPixels(chartX(f, t), width), f.bottom);
        cairo_rel_line_to(cr, 0.0, tickLength);
    }
    cairo_stroke(cr);
    useFont(cr, type.tick, false);
    setColour(cr, textColour);
    for (double t : majorTicks(f.waitingScale, f.waitingMax)) {
        const std::string label = groupedCount(t);
        drawText(cr, label, f.left - tickLength - labelGap - textWidth(cr, label), chartY(f, t) + 0.36 * type.tick);
    }
    for (double t : majorTicks(f.stepScale, f.stepMax)) {
        const std::string label = xTickLabel(f, t);
        drawText(cr, label, chartX(f, t) - textWidth(cr, label) / 2.0,
                 f.bottom + tickLength + labelGap + 0.75 * type.tick);
    }
}

void drawAxisLabels(cairo_t* cr, const ChartOptions& options, const Layout& layout) {
    const ChartFrame& f = layout.frame;
    const Type& type = layout.type;
    useFont(cr, type.label, false);
    setColour(cr, textColour);
    const char* xLabel = f.xAxis == ChartXAxis::share ? "share of the region painted (%)" : "step";
    drawText(cr, xLabel, (f.left + f.right - textWidth(cr, xLabel)) / 2.0, options.height - layout.margin);
    cairo_save(cr);
    cairo_translate(cr, layout.margin + 0.8 * type.label, (f.top + f.bottom + textWidth(cr, "waiting points")) / 2.0);
    cairo_rotate(cr, -std::numbers::pi / 2.0);
    drawText(cr, "waiting points", 0.0, 0.0);
    cairo_restore(cr);
}

// A pixel column's share of a series: its first, lowest, highest and last sample (by their
// place in the series), enough to draw every rise and fall that the column can show.
struct ColumnPoint {
    std::size_t index;
    double x, y;
};

struct Column {
    bool used = false;
    ColumnPoint first{}, low{}, high{}, last{};
};

std::vector<Column> reduceToColumns(const ChartFrame& f, const ChartSeries& s) {
    std::vector<Column> columns(static_cast<std::size_t>(f.right - f.left) + 1);
    for (std::size_t i = 0; i < s.samples.size(); ++i) {
        const ColumnPoint p{i, chartX(f, static_cast<double>(s.samples[i].step)),
                            chartY(f, static_cast<double>(s.samples[i].waiting))};
        const auto at =
            static_cast<std::size_t>(std::clamp(p.x - f.left, 0.0, static_cast<double>(columns.size() - 1)));
        Column& c = columns[at];
        if (!c.used) {
            c = {true, p, p, p, p};
            continue;
        }
        if (p.y < c.high.y) c.high = p;  // rows grow downwards: the highest value has the smallest y
        if (p.y > c.low.y) c.low = p;
        if (p.index < c.first.index) c.first = p;
        if (p.index > c.last.index) c.last = p;
    }
    return columns;
}

void drawSeries(cairo_t* cr, const Layout& layout, const ChartSeries& s) {
    if (s.samples.empty()) return;
    const std::vector<Column> columns = reduceToColumns(layout.frame, s);
    bool started = false;
    for (const Column& c : columns) {
        if (!c.used) continue;
        std::array<ColumnPoint, 4> points{c.first, c.low, c.high, c.last};
        std::sort(points.begin(), points.end(),
                  [](const ColumnPoint& a, const ColumnPoint& b) { return a.index < b.index; });
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (i > 0 && points[i].index == points[i - 1].index) continue;
            if (started) {
                cairo_line_to(cr, points[i].x, points[i].y);
            } else {
                cairo_move_to(cr, points[i].x, points[i].y);
                started = true;
            }
        }
    }
    strokeCased(cr, layout.type, s.colour);
}

// A round mark on the series's first highest sample, so that even a short run shows its peak.
void drawPeakMark(cairo_t* cr, const Layout& layout, const ChartSeries& s) {
    if (s.samples.empty()) return;
    const auto peak =
        std::max_element(s.samples.begin(), s.samples.end(),
                         [](const ChartSample& a, const ChartSample& b) { return a.waiting < b.waiting; });
    const double radius = 1.8 * lineWidth(layout.type);
    cairo_new_sub_path(cr);
    cairo_arc(cr, chartX(layout.frame, static_cast<double>(peak->step)),
              chartY(layout.frame, static_cast<double>(peak->waiting)), radius, 0.0, 2.0 * std::numbers::pi);
    setColour(cr, s.colour);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, casingWidth(layout.type) - lineWidth(layout.type));
    setColour(cr, casingColour);
    cairo_stroke(cr);
}

// The series with the highest peak goes first, so that a low line is never hidden under a high
// one; the peak marks go on top of all lines.
void drawAllSeries(cairo_t* cr, const std::vector<ChartSeries>& series, const Layout& layout) {
    std::vector<std::size_t> order(series.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return seriesPeak(series[a]) > seriesPeak(series[b]); });
    const ChartFrame& f = layout.frame;
    const double pad = casingWidth(layout.type);
    cairo_save(cr);
    cairo_rectangle(cr, f.left - pad, f.top - pad, f.right - f.left + 2.0 * pad, f.bottom - f.top + 2.0 * pad);
    cairo_clip(cr);
    for (std::size_t i : order) drawSeries(cr, layout, series[i]);
    for (std::size_t i : order) drawPeakMark(cr, layout, series[i]);
    cairo_restore(cr);
}

void drawChart(cairo_t* cr, const std::vector<ChartSeries>& series, const ChartOptions& options, const Layout& layout) {
    const ChartFrame& f = layout.frame;
    setColour(cr, pageColour);
    cairo_paint(cr);
    setColour(cr, plotColour);
    cairo_rectangle(cr, f.left, f.top, f.right - f.left, f.bottom - f.top);
    cairo_fill(cr);
    drawGrid(cr, layout);
    drawAxes(cr, layout);
    drawAllSeries(cr, series, layout);
    drawAxisLabels(cr, options, layout);
    drawTitle(cr, options, layout);
    drawLegend(cr, series, layout);
}

// ---- cairo objects and PNG bytes ----

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    try {
        auto* png = static_cast<std::vector<unsigned char>*>(closure);
        png->insert(png->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    } catch (...) {
        return CAIRO_STATUS_NO_MEMORY;
    }
}

std::string checkOptions(const ChartOptions& options) {
    if (options.width < chartMinWidth || options.width > chartMaxSide || options.height < chartMinHeight ||
        options.height > chartMaxSide) {
        return "chart size " + std::to_string(options.width) + "x" + std::to_string(options.height) + " is outside " +
               std::to_string(chartMinWidth) + "x" + std::to_string(chartMinHeight) + " to " +
               std::to_string(chartMaxSide) + "x" + std::to_string(chartMaxSide);
    }
    return "";
}

// Memory that ran out is said in one way, whatever cairo was doing.
std::string cairoFailure(const char* what, cairo_status_t status) {
    if (status == CAIRO_STATUS_NO_MEMORY) return chartNoMemory;
    return std::string("chart: ") + what + ": " + cairo_status_to_string(status);
}

std::string renderPng(const std::vector<ChartSeries>& series, const ChartOptions& options,
                      std::vector<unsigned char>& png) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, options.width, options.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return cairoFailure("cannot create the image", cairo_surface_status(surface.get()));
    Context cr(cairo_create(surface.get()));
    const Layout layout = layoutFor(cr.get(), series, options);
    drawChart(cr.get(), series, options, layout);
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return cairoFailure("drawing failed", cairo_status(cr.get()));
    cairo_surface_flush(surface.get());
    const cairo_status_t written = cairo_surface_write_to_png_stream(surface.get(), appendBytes, &png);
    // An image cairo made itself, into a sink that takes every byte: the encoder (libpng and
    // zlib, which say only that they failed) fails for want of memory alone.
    if (written == CAIRO_STATUS_PNG_ERROR) return chartNoMemory;
    if (written != CAIRO_STATUS_SUCCESS) return cairoFailure("cannot encode the PNG", written);
    return "";
}

// A context on a one-pixel image, for measuring text when no chart is drawn.
Context measuringContext(Surface& surface) {
    surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
    return Context(cairo_create(surface.get()));
}

}  // namespace

#if defined(FESTO_SANITIZE) || defined(__SANITIZE_ADDRESS__)
// fontconfig keeps its configuration and the patterns of cairo's font faces until the process
// ends and never frees them: the leak checker of a sanitizer build is told not to count them,
// and not to list them on standard error either, where a run's own messages go. Seen from
// outside the chart's objects, which are otherwise hidden: the checker looks the two up by name.
extern "C" [[gnu::visibility("default")]] const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
extern "C" [[gnu::visibility("default")]] const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

ChartFrame chartFrameOf(const std::vector<ChartSeries>& series, const ChartOptions& options) {
    Surface surface;
    Context cr = measuringContext(surface);
    return layoutFor(cr.get(), series, options).frame;
}

double chartX(const ChartFrame& frame, double step) {
    return frame.left + axisFraction(frame.stepScale, frame.stepMax, step) * (frame.right - frame.left);
}

double chartY(const ChartFrame& frame, double waiting) {
    return frame.bottom - axisFraction(frame.waitingScale, frame.waitingMax, waiting) * (frame.bottom - frame.top);
}

namespace {
// The child's first byte: what follows it.
constexpr char sentPng = 'P', sentReason = 'R';

// What the drawing comes to, with the caller's memory rules out of the way: it throws instead.
std::string renderOrReason(const std::vector<ChartSeries>& series, const ChartOptions& options,
                           std::vector<unsigned char>& png) {
    try {
        return renderPng(series, options, png);
    } catch (const std::bad_alloc&) {
        return chartNoMemory;
    } catch (const std::exception& e) {
        return std::string("chart: ") + e.what();
    }
}

// The program's calls, handed to the entry as the module is loaded.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): set once, at load
const ChartModuleCalls* program = nullptr;

// The child's pipe written whole, through the program's one loop that writes everything.
bool sendAll(int fd, const void* bytes, std::size_t size) { return program->writeAll(fd, bytes, size).empty(); }

// The child: a copy of the caller that must never act as it. Its handlers would finish the
// caller's outputs (a failed allocation, a break) or remove its temporaries (a crash), so
// allocations throw, crashes take their default course and the break signals are the
// caller's alone. It sends its tag and the PNG or the reason, and ends without exit's work
// (no handlers, no leak check of the copy).
[[noreturn]] void drawInChild(int fd, const std::vector<ChartSeries>& series, const ChartOptions& options) {
    std::set_new_handler(nullptr);
    // What the libraries say on stderr (fontconfig's complaints when memory runs out) is not
    // the program's one line: the child's reason comes back through the pipe.
    if (const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC); quiet >= 0) dup2(quiet, STDERR_FILENO);
    for (int number = 1; number < NSIG; ++number) {
        if (number == SIGKILL || number == SIGSTOP || number == SIGPIPE) continue;
        const bool breakSignal = number == SIGINT || number == SIGTERM || number == SIGHUP;
        std::signal(number, breakSignal ? SIG_IGN : SIG_DFL);
    }
    std::vector<unsigned char> png;
    const std::string reason = renderOrReason(series, options, png);
    const char tag = reason.empty() ? sentPng : sentReason;
    const bool sent = sendAll(fd, &tag, 1) && (reason.empty() ? sendAll(fd, png.data(), png.size())
                                                              : sendAll(fd, reason.data(), reason.size()));
    _exit(sent ? 0 : 1);
}

// Everything the child sends, into `received`; false on a read error.
bool readAll(int fd, std::vector<unsigned char>& received) {
    unsigned char block[65536];
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        received.insert(received.end(), block, block + n);
    }
}

// cairo 1.16 does not survive every allocation that fails: its rasteriser takes blocks for a
// path's edges before it sets the jump buffer that its allocation failure jumps to, and the
// jump then crashes the process. So the chart is drawn in a child process (a fork: the same
// memory in use, the same limits), which sends the PNG back through a pipe. A child that dies
// of a signal ran into that (memory is what it lacked); one that cannot be started for want
// of memory is the same.
std::string renderInChild(const std::vector<ChartSeries>& series, const ChartOptions& options,
                          std::vector<unsigned char>& png) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return std::string("chart: cannot make a pipe: ") + std::strerror(errno);
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        if (error == ENOMEM || error == EAGAIN) return chartNoMemory;
        return std::string("chart: cannot start the drawing: ") + std::strerror(error);
    }
    if (child == 0) {
        close(pipeEnds[0]);
        drawInChild(pipeEnds[1], series, options);
    }
    close(pipeEnds[1]);
    const bool read = readAll(pipeEnds[0], png);
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (WIFSIGNALED(status)) return chartNoMemory;
    if (!read || png.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "chart: the drawing process ended without a chart";
    const char tag = static_cast<char>(png.front());
    png.erase(png.begin());
    if (tag == sentPng) return "";
    return tag == sentReason ? std::string(png.begin(), png.end()) : "chart: the drawing process sent no chart";
}
}  // namespace

std::string chartRenderPng(const std::vector<ChartSeries>& series, const ChartOptions& options,
                           std::vector<unsigned char>& png) {
    png.clear();
    std::string reason = program ? checkOptions(options) : "chart: the module was not handed the program's calls";
    if (reason.empty()) reason = renderInChild(series, options, png);
    if (!reason.empty()) png.clear();
    return reason;
}

// The module's entry (chart.h): the one symbol festo-chart.so exports.
extern "C" __attribute__((visibility("default"))) ChartRenderer festoChartRenderer(int interface,
                                                                                   const ChartModuleCalls* calls) {
    if (interface != chartModuleInterface || !calls) return nullptr;
    program = calls;
    return chartRenderPng;
}
