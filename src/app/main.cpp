// main.cpp - festo's entry: parse the command line, configure the screen, run the
// demonstration. The program owns its exit codes (ExitCode, runtime.h): 0 normal end, 1 the
// display cannot be opened, 2 bad command line or an output that cannot be written, 202 a
// recursive fill nested deeper than its panel allows, 203 out of memory, 255 break.
#include <cstdio>

#include "demo.h"
#include "options.h"
#include "run_stats.h"
#include "runtime.h"

int main(int argc, char** argv) {
    Options options;
    const ParseOutcome parsed = parseOptions(argc, argv, options);
    if (!parsed.run) {
        std::fputs(parsed.output.c_str(), stdout);
        if (!parsed.error.empty()) reportLine(parsed.error);
        return parsed.exitCode;
    }
    // Only this program links the window back end; the unit tests run headless.
    if (options.screen.backend == Backend::window) useWindowBackend();
    if (const std::string reason = configureRun(options); !reason.empty()) {
        reportLine(reason);
        return exitBadCommandLine;
    }
    runDemonstration(!options.tracePath.empty(), options.race);
    const std::string statsError = statsReport();
    if (!statsError.empty()) reportLine(statsError);
    // The run itself succeeded, but a file that was asked for is missing: said already.
    return outputFailed() || !statsError.empty() ? exitBadCommandLine : exitNormal;
}
