// main.cpp - festo's entry: parse the command line, configure the screen, run the
// demonstration. Exit codes: 0 normal end, 1 display cannot be opened, 2 bad command line,
// 202 a recursive fill nested deeper than its panel allows, 203 out of memory, 255 break.
#include <cstdio>

#include "demo.h"
#include "options.h"

int main(int argc, char** argv) {
    Options options;
    const ParseOutcome parsed = parseOptions(argc, argv, options);
    if (!parsed.run) {
        std::fputs(parsed.output.c_str(), stdout);
        if (!parsed.error.empty()) std::fprintf(stderr, "festo: %s\n", parsed.error.c_str());
        return parsed.exitCode;
    }
    // Only this program links the window back end; the unit tests run headless.
    if (options.screen.backend == Backend::window) useWindowBackend();
    if (const std::string reason = configureRun(options); !reason.empty()) {
        std::fprintf(stderr, "festo: %s\n", reason.c_str());
        return exitBadCommandLine;
    }
    runDemonstration(!options.tracePath.empty());
    return 0;
}
