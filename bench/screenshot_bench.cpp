// screenshot_bench.cpp - encoding the screenshot of the finished demonstration, at each size.
//
// The screen is the laid-out figure with every panel's region painted as its fill leaves it:
// what the program writes at its final wait. Timed is encodePng into a stream in memory, the
// part of writePng that does not depend on the disk (the temporary file, its flush to disk and
// the rename come on top).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "fill_bench.h"
#include "framebuffer.h"
#include "layout.h"
#include "png_writer.h"
#include "summary.h"

namespace {
Framebuffer finishedScreen(ScreenSize size) {
    useScreen(size);
    Framebuffer screen;
    screen.resize(size.width, size.height);
    const std::vector<std::uint8_t>& pixels = screenSnapshot();  // row by row, no pitch
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            screen.set(x, y, pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width) + x]);
    for (const FillEntry& f : fillTable) {
        const PanelRegion& region = preparePanel(size, f.panel);
        for (const PixelChange& p : region.painted)
            screen.set(region.view.left + p.x, region.view.top + p.y,
                       static_cast<std::uint8_t>(panels[f.panel].colour));
    }
    return screen;
}

void benchmarkScreenshot(benchmark::State& state, int, ScreenSize size) {
    const Framebuffer screen = finishedScreen(size);
    char* bytes = nullptr;
    std::size_t length = 0;
    std::FILE* stream = open_memstream(&bytes, &length);
    if (stream == nullptr) {
        state.SkipWithError("open_memstream failed");
        return;
    }
    std::string error;
    timeEachRun(
        state, 0,
        [&] {
            error = encodePng(screen, stream);
            std::fflush(stream);
        },
        [&] { std::rewind(stream); });
    if (!error.empty()) state.SkipWithError(("encodePng: " + error).c_str());
    state.counters["png_bytes"] = static_cast<double>(length);
    std::fclose(stream);
    std::free(bytes);
}
}  // namespace

void registerScreenshotBenchmarks(ScreenSize size) {
    registerBench(screenshotBenchName(size), benchmarkScreenshot, 0, size)->Unit(benchmark::kMillisecond);
}
