// program_end.cpp - the program's ends: haltProgram, runtimeError, haltOnOutputError, the end
// report, and reportLine, the one way a message is written.
#include "program_end.h"

#include <array>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "backend_state.h"
#include "output_file.h"
#include "outputs.h"

void reportLine(std::string_view message) {
    std::string line = "festo: ";
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') line += "\\n";
        else if (c == '\r') line += "\\r";
        else if (c == '\t') line += "\\t";
        else if (byte < 0x20 || byte == 0x7F) {
            static constexpr char hex[] = "0123456789abcdef";
            line += "\\x";
            line += hex[byte >> 4];
            line += hex[byte & 15];
        } else line += c;
    }
    line += '\n';
    std::fflush(stdout);
    std::fputs(line.c_str(), stderr);
}

namespace {
// How the program ends: once begun, a second end only cleans up (endAgain).
struct EndState {
    bool ending = false;
    std::array<EndReport, maxEndReports> reports{};  // in the order added; null past the last
};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): written at set-up, read at the one end
EndState endState;

// The reports added, each called at most once: the list is emptied before the first runs.
bool runEndReports() {
    const std::array<EndReport, maxEndReports> reports = std::exchange(endState.reports, {});
    bool failed = false;
    for (const EndReport report : reports)
        if (report)
            if (const std::string line = report(); !line.empty()) {
                reportLine(line);
                failed = true;
            }
    return failed;
}

// A second end while the first is finishing the outputs (memory ran out while writing the
// screenshot): nothing more is written, no temporary stays.
[[noreturn]] void endAgain(int code) {
    outputFinishAll(false);
    std::fflush(stdout);
    std::_Exit(code);
}
}  // namespace

void addEndReport(EndReport report) {
    for (EndReport& slot : endState.reports) {
        if (slot == report) return;
        if (!slot) {
            slot = report;
            return;
        }
    }
    assert(false && "more end reports than maxEndReports");
}

void clearEndReports() { endState.reports = {}; }

void haltProgram(int code) {
    if (endState.ending) endAgain(code);
    endState.ending = true;
    bool failed = outputFailed();
    // First, so that what they write is finished with the other outputs.
    if (runEndReports()) failed = true;
    if (const std::string error = writeRequestedScreenshot(); !error.empty()) {
        reportLine(error);
        failed = true;
    }
    if (const std::string error = finishRequestedRecording(); !error.empty()) {
        reportLine(error);
        failed = true;
    }
    for (const std::string& line : outputFinishAll(true)) {
        reportLine(line);
        failed = true;
    }
    shutDownGraphics();
    std::fflush(stdout);
    const bool runError = code == exitTooDeep || code == exitOutOfMemory;
    std::exit(failed && !runError ? outputFailureExitCode() : code);
}

void haltOnOutputError(const std::string& line) {
    reportLine(line);
    haltProgram(outputFailureExitCode());
}

void runtimeError(int code, const char* place) {
    std::fflush(stdout);
    std::fprintf(stderr, "Runtime error %d at %s\n", code, place);
    haltProgram(code);
}
