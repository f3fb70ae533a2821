// gif_bench.cpp - festo_bench_gif: the GIF recorder on a synthetic run of the demonstration's
// shape, at 640x480 and 1920x1080 (configure with -DFESTO_BENCH=ON).
//
// A run is 8000 steps of 15 ms (every 40th of 75 ms, every 300th followed by a pause of
// 100 ms), 2000 in each panel. The fills of panels 1 to 3 paint 1 to 4 pixels a step at a
// front that sweeps their panel; panel 4's paints a column 3 pixels wide down its panel (up to
// about 700 pixels at 640x480). Each step also rewrites the changed digits of four numbers
// spread over a 16-pixel status strip below the screen, so every picture has changes far
// apart, which the recorder writes as images of their own (the _stillStrip runs leave the
// strip alone, for comparison; the _noHints run gives no boxes, so the recorder looks at the
// whole canvas). One iteration records the whole run into memory; the counters give the bytes
// and the images written.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gif_recorder.h"

namespace {

constexpr int stripHeight = 16;
constexpr int stepsPerPanel = 2000;

struct Change {
    std::uint32_t at;  // offset in the canvas
    std::uint8_t colour;
};

struct Step {
    std::vector<Change> changes;
    PixelBox box;  // the hint: the bounding box of the changes
    std::uint64_t timeUs = 0;
};

struct Run {
    int width = 0, height = 0;  // the canvas: the screen and the strip below it
    std::vector<Step> steps;
};

void add(Step& step, int width, int x, int y, std::uint8_t colour) {
    step.changes.push_back({static_cast<std::uint32_t>(y * width + x), colour});
    if (step.box.x1 > step.box.x2) step.box = {x, y, x, y};
    step.box = {std::min(step.box.x1, x), std::min(step.box.y1, y), std::max(step.box.x2, x), std::max(step.box.y2, y)};
}

// Panel p (0 to 3) of the screen: x0, y0 and its size.
struct PanelArea {
    int x0, y0, w, h;
};

PanelArea panelArea(int p, int screenW, int screenH) {
    const int w = screenW / 2 - 8, h = screenH / 2 - 20;
    return {(p % 2) * (screenW / 2) + 4, (p / 2) * (screenH / 2) + 12, w, h};
}

// The step's fill pixels: a front that sweeps the panel row by row, or a column of the span fill.
void paintPanel(Step& step, const Run& run, int screenH, int p, int i) {
    const PanelArea a = panelArea(p, run.width, screenH);
    const auto colour = static_cast<std::uint8_t>(p == 0 ? 1 : p == 1 ? 2 : p == 2 ? 4 : 14);
    if (p == 3) {
        const int column = (i * 3) % a.w;
        for (int x = column; x < std::min(column + 3, a.w); ++x)
            for (int y = 0; y < a.h; ++y) add(step, run.width, a.x0 + x, a.y0 + y, colour);
        return;
    }
    const int n = 1 + i % 4;
    const long first = static_cast<long>(i) * static_cast<long>(a.w * a.h) / stepsPerPanel;
    for (int k = 0; k < n; ++k) {
        const long at = (first + k) % (a.w * a.h);
        add(step, run.width, a.x0 + static_cast<int>(at % a.w), a.y0 + static_cast<int>(at / a.w), colour);
    }
}

// The digits of a number at x that differ from the previous value's, as 8x8 blocks.
void paintNumber(Step& step, const Run& run, int screenH, int x0, long value, long previous) {
    const std::string now = std::to_string(value), before = std::to_string(previous);
    for (std::size_t d = 0; d < now.size(); ++d) {
        if (now.size() == before.size() && now[d] == before[d]) continue;
        const auto glyph = static_cast<unsigned>(now[d] - '0') * 2654435761u;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                add(step, run.width, x0 + static_cast<int>(d) * 8 + x, screenH + 4 + y,
                    (glyph >> ((x + y * 8) % 32)) & 1 ? 15 : 0);
    }
}

// The status line's numbers, spread over its width: steps, pixels painted, pixel reads, and
// the paced time in hundredths, as last drawn.
struct StatusLine {
    long values[4] = {0, 0, 0, 0};
    std::uint64_t drawnUs = 0;
};

void paintStatus(Step& step, const Run& run, int screenH, StatusLine& line, const long (&values)[4]) {
    const int x[4] = {8, run.width * 3 / 10, run.width * 11 / 20, run.width * 4 / 5};
    for (int i = 0; i < 4; ++i) {
        paintNumber(step, run, screenH, x[i], values[i], line.values[i]);
        line.values[i] = values[i];
    }
}

// refreshUs: how often the strip's numbers are redrawn (0: with every step, when all of them
// change; -1: never).
Run makeRun(int screenW, int screenH, long refreshUs) {
    Run run{screenW, screenH + stripHeight, {}};
    StatusLine line;
    std::uint64_t t = 0;
    long painted = 0;
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < stepsPerPanel; ++i) {
            Step step;
            paintPanel(step, run, screenH, p, i);
            painted += static_cast<long>(step.changes.size());
            const long count = p * stepsPerPanel + i + 1;
            if (refreshUs >= 0 && t >= line.drawnUs + static_cast<std::uint64_t>(refreshUs)) {
                paintStatus(step, run, screenH, line, {count, painted, 4 * painted, static_cast<long>(t / 10000)});
                line.drawnUs = t;
            }
            step.timeUs = t;
            t += count % 40 == 0 ? 75000 : 15000;
            if (count % 300 == 0) t += 100000;
            run.steps.push_back(std::move(step));
        }
    return run;
}

bool writeToMemory(void* user, const std::uint8_t* bytes, std::size_t count) {
    static_cast<std::vector<std::uint8_t>*>(user)->insert(static_cast<std::vector<std::uint8_t>*>(user)->end(), bytes,
                                                          bytes + count);
    return true;
}

struct Shape {
    int screenW, screenH;
    bool hints;      // each picture comes with the box of its changes (else gifAnywhere)
    long refreshUs;  // the strip's numbers are redrawn so often (0: every step, -1: never)
};

void benchmarkRecording(benchmark::State& state, Shape shape) {
    const Run run = makeRun(shape.screenW, shape.screenH, shape.refreshUs);
    const bool hints = shape.hints;
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(run.width * run.height), 0);
    std::vector<std::uint8_t> bytes;
    std::uint64_t images = 0;
    for (auto _ : state) {
        canvas.assign(canvas.size(), 0);
        bytes.clear();
        GifRecorder recorder;
        std::string error = gifBegin(recorder, run.width, run.height, writeToMemory, &bytes);
        for (const Step& step : run.steps) {
            for (const Change& c : step.changes) canvas[c.at] = c.colour;
            if (error.empty()) error = gifPicture(recorder, canvas.data(), step.timeUs, hints ? step.box : gifAnywhere);
        }
        if (error.empty()) error = gifEnd(recorder, run.steps.back().timeUs + 1000000);
        images = recorder.images;
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["pictures"] = static_cast<double>(run.steps.size());
    state.counters["images"] = static_cast<double>(images);
    state.counters["paced_s"] = static_cast<double>(run.steps.back().timeUs + 1000000) / 1e6;
}

}  // namespace

BENCHMARK_CAPTURE(benchmarkRecording, run640x480, Shape{640, 480, true, 0})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchmarkRecording, run640x480_noHints, Shape{640, 480, false, 0})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchmarkRecording, run640x480_strip100ms, Shape{640, 480, true, 100000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchmarkRecording, run640x480_stillStrip, Shape{640, 480, true, -1})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchmarkRecording, run1920x1080, Shape{1920, 1080, true, 0})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchmarkRecording, run1920x1080_strip100ms, Shape{1920, 1080, true, 100000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchmarkRecording, run1920x1080_stillStrip, Shape{1920, 1080, true, -1})
    ->Unit(benchmark::kMillisecond);
