// main.cpp - festo's entry: parse the command line, configure the screen, run the
// demonstration. The program owns its exit codes (ExitCode, program_end.h): 0 normal end, 1 the
// display cannot be opened, 2 bad command line or an output that cannot be written, 202 a
// recursive fill nested deeper than its panel allows, 203 out of memory, 255 break (also
// SIGINT, SIGTERM, SIGHUP). Every end goes through the platform's program-end path
// (haltProgram), which finishes the outputs; an output that cannot be written ends with 2.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "demo.h"
#include "options.h"
#include "outputs.h"
#include "program_end.h"
#include "program_start.h"

namespace {
// --help, --version or a refused command line. Text that cannot reach standard output (closed,
// a full device) is a failure, not a normal end.
int endWithoutRun(const ParseOutcome& parsed) {
    if (!parsed.output.empty()) {
        std::fputs(parsed.output.c_str(), stdout);
        if (streamWasClosed(1)) {
            reportLine("cannot write to standard output: it is closed");
            return exitBadCommandLine;
        }
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            reportLine(std::string("cannot write to standard output: ") + std::strerror(errno));
            return exitBadCommandLine;
        }
    }
    if (!parsed.error.empty()) reportLine(parsed.error);
    return parsed.exitCode;
}
}  // namespace

int main(int argc, char** argv) {
    startProgram();
    setOutputFailureExitCode(exitBadCommandLine);
    setRuntimePlace("parseOptions");
    Options options;
    const ParseOutcome parsed = parseOptions(argc, argv, options);
    if (!parsed.run) return endWithoutRun(parsed);
    setRuntimePlace("configureRun");
    if (const std::string reason = configureRun(options); !reason.empty()) {
        reportLine(reason);
        return exitBadCommandLine;  // outputs opened so far are abandoned at exit
    }
    setRuntimePlace("runDemonstration");
    runDemonstration(!options.tracePath.empty(), options.race, options.interactive, options.onlyPanel,
                     options.simulatePanel);
    // Finishes whatever output is still open, the stats first (their end report); one that was
    // not written makes the end 2.
    haltProgram(exitNormal);
}
