// program_end.cpp - the program's ends: haltProgram, runtimeError, haltOnOutputError, the end
// report, and reportLine, the one way a message is written.
#include "program_end.h"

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
            static const char hex[] = "0123456789abcdef";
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
bool ending = false;
std::string (*endReport)() = nullptr;

// A second end while the first is finishing the outputs (memory ran out while writing the
// screenshot): nothing more is written, no temporary stays.
[[noreturn]] void endAgain(int code) {
    outputFinishAll(false);
    std::fflush(stdout);
    std::_Exit(code);
}
}  // namespace

void setEndReport(std::string (*report)()) { endReport = report; }

void haltProgram(int code) {
    if (ending) endAgain(code);
    ending = true;
    bool failed = outputFailed();
    // First, so that what it writes is finished with the other outputs; at most once.
    if (std::string(*report)() = std::exchange(endReport, nullptr))
        if (const std::string line = report(); !line.empty()) {
            reportLine(line);
            failed = true;
        }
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
