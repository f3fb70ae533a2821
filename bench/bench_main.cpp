// bench_main.cpp - festo_bench and festo_bench_peer: the fills against the peer, then a summary.
//
//   festo_bench_peer [--sizes WxH,WxH,...] [Google Benchmark flags, e.g. --benchmark_out=FILE]
//
// Per size, in the order given (default 640x480, 1920x1080, 3840x2160, 7680x4320): our four
// fills, each in its own panel, then each beside its textbook fill and the peer, then the peer
// on the same four panels, then the encoding of the screenshot of the finished screen. The pixel operations run on the first size. Exit code 1
// when a benchmark failed (e.g. regions that differ).
#include <benchmark/benchmark.h>

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

#include "fill_bench.h"
#include "options.h"
#include "summary.h"

namespace {
const std::vector<std::string> defaultSizes{"640x480", "1920x1080", "3840x2160", "7680x4320"};

// Returns "" or why the sizes cannot be used.
std::string parseSizes(const std::vector<std::string>& texts, std::vector<ScreenSize>& sizes) {
    for (const std::string& text : texts) {
        ScreenSize size;
        if (std::string error = parseSize(text, size.width, size.height); !error.empty()) return error;
        sizes.push_back(size);
    }
    return sizes.empty() ? "no screen size given" : "";
}
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CLI::App app{"festo's fills against a peer flood fill, unpaced, on the demonstration's figure"};
    std::vector<std::string> sizeTexts = defaultSizes;
    app.add_option("--sizes", sizeTexts, "screen sizes WxH, smallest first")->delimiter(',');
    CLI11_PARSE(app, argc, argv);
    std::vector<ScreenSize> sizes;
    if (const std::string error = parseSizes(sizeTexts, sizes); !error.empty()) {
        std::cerr << "festo_bench: " << error << "\n";
        return 2;
    }

    registerOperationBenchmarks(sizes.front());
    for (const ScreenSize& size : sizes) {
        registerFillBenchmarks(size);
        registerSideBySideBenchmarks(size);
        registerPeerBenchmarks(size);
        registerScreenshotBenchmarks(size);
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const bool ok = reporter.printSummary(std::cout, sizes, peerBuilt());
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
