// screenshot_bench.cpp - writing the screenshot of the finished demonstration, at each size.
//
// The screen is the laid-out figure with every panel's region painted as its fill leaves it:
// what the program writes at its final wait. Timed is writePng into a file on /dev/shm, which
// lives in memory: the encoding, and the output's temporary, commit and rename, without a disk.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "fill_bench.h"
#include "framebuffer.h"
#include "layout.h"
#include "outputs.h"
#include "png_codec.h"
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
    const std::string path = "/dev/shm/festo-bench-" + std::to_string(::getpid()) + "-" + size.name() + ".png";
    std::string line;
    const int id = outputOpen("screenshot", path, line);
    if (id < 0) {
        state.SkipWithError(("cannot open " + path + ": " + line).c_str());
        return;
    }
    std::string error;
    timeEachRun(
        state, 0, [&] { error = writePng(screen, id); }, [] {});
    if (!error.empty()) state.SkipWithError(("writePng: " + error).c_str());
    state.counters["png_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    ::unlink(path.c_str());
}
}  // namespace

void registerScreenshotBenchmarks(ScreenSize size) {
    registerBench(screenshotBenchName(size), benchmarkScreenshot, 0, size)->Unit(benchmark::kMillisecond);
}
