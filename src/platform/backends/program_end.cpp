// program_end.cpp - the program's ends: haltProgram, runtimeError, haltOnOutputError, the end
// report, and reportLine, the one way a message is written.
#include "program_end.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "backend_state.h"
#include "output_file.h"
#include "outputs.h"
#include "process.h"
#include "recording.h"

namespace {
// The length of the valid UTF-8 sequence of two to four bytes that starts at `at` (shortest
// form, no surrogate, at most U+10FFFF), or 0.
std::size_t utf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > text.size()) return 0;
    unsigned code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    const unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

void appendEscaped(std::string& line, unsigned char byte) {
    static constexpr char hex[] = "0123456789abcdef";
    if (byte == '\n') line += "\\n";
    else if (byte == '\r') line += "\\r";
    else if (byte == '\t') line += "\\t";
    else {
        line += "\\x";
        line += hex[byte >> 4];
        line += hex[byte & 15];
    }
}
}  // namespace

// Shown escaped: the C0 controls and DEL, and the C1 controls 0x80..0x9F (0x9B is a CSI on
// terminals that read 8-bit controls) wherever they are not part of a valid UTF-8 character,
// and U+0080..U+009F themselves. Other bytes, valid UTF-8 or not, pass as they are: they are
// printable in every terminal's character set.
void reportLine(std::string_view message) {
    std::string line = "festo: ";
    for (std::size_t at = 0; at < message.size();) {
        const auto byte = static_cast<unsigned char>(message[at]);
        const std::size_t length = byte >= 0x80 ? std::max<std::size_t>(utf8Length(message, at), 1) : 1;
        const std::string_view piece = message.substr(at, length);
        // U+0080..U+009F too: some terminals take these code points as the C1 controls.
        const bool control = byte < 0x20 || (byte >= 0x7F && byte <= 0x9F) ||
                             (length == 2 && byte == 0xC2 && static_cast<unsigned char>(piece[1]) < 0xA0);
        if (control) {
            for (const char c : piece) appendEscaped(line, static_cast<unsigned char>(c));
        } else {
            line += piece;
        }
        at += length;
    }
    line += '\n';
    std::fflush(stdout);
    std::fputs(line.c_str(), stderr);
}

namespace {
EndState& endState() { return backendState().end; }

// The reports added, each called at most once: the list is emptied before the first runs.
bool runEndReports() {
    const std::array<EndReport, maxEndReports> reports = std::exchange(endState().reports, {});
    bool failed = false;
    for (const EndReport report : reports)
        if (report)
            if (const std::string line = report(); !line.empty()) {
                reportLine(line);
                failed = true;
            }
    return failed;
}

// A break before the screen showed its first picture (and, with a recording, before that took
// its first frame): nothing was seen, so nothing is written and every output stays as it was.
[[noreturn]] void endUnseen() {
    clearEndReports();
    outputFinishAll(false);
    shutDownGraphics();
    std::fflush(stdout);
    std::exit(exitBreak);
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
    for (EndReport& slot : endState().reports) {
        if (slot == report) return;
        if (!slot) {
            slot = report;
            return;
        }
    }
    assert(false && "more end reports than maxEndReports");
}

void clearEndReports() { endState().reports = {}; }

void haltProgram(int code) {
    if (endState().ending) endAgain(code);
    endState().ending = true;
    endUnderWay();  // the recording's last picture, composed below, looks at the break flag
    // With a recording, the first picture is its first frame.
    if (code == exitBreak && (!backendState().pictureShown || recordingEmpty())) endUnseen();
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

// Memory that runs out again while the end of a first runtime error writes the outputs (the
// recording's last frame) ends at once without a second line.
void runtimeError(int code, const char* place) {
    if (!std::exchange(endState().runtimeErrorSaid, true)) {
        std::fflush(stdout);
        std::fprintf(stderr, "Runtime error %d at %s\n", code, place);
    }
    haltProgram(code);
}
