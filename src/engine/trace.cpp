// trace.cpp - the trace file: one CSV row per step, written through an output (outputs.h), so
// the file appears whole at the end of the run, or, written to a stream, row by row.
#include "trace.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "clock.h"
#include "outputs.h"
#include "pixel_access.h"

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the trace file, program-wide
int traceOutput = -1;

namespace {

// A row that cannot be written ends the run: a trace with a hole would mislead.
void writeRow(const char* row, int length) {
    if (length < 0) return;
    if (std::string line = outputWrite(traceOutput, row, static_cast<std::size_t>(length)); !line.empty())
        haltOnOutputError(line);
}

// The time_ms field: whole milliseconds (clockMs) while the speed has stayed at 1, as the
// trace always had; once the waits are scaled, the clock's microseconds as a decimal with up
// to three places and no trailing zeros.
struct TimeText {
    char text[32];
};
TimeText timeText() {
    TimeText t{};
    if (!paceClockFractional()) {
        std::snprintf(t.text, sizeof t.text, "%" PRIu64, clockMs());
        return t;
    }
    const std::uint64_t us = clockUs();
    int length = std::snprintf(t.text, sizeof t.text, "%" PRIu64 ".%03u", us / 1000, static_cast<unsigned>(us % 1000));
    while (t.text[length - 1] == '0') t.text[--length] = '\0';
    if (t.text[length - 1] == '.') t.text[length - 1] = '\0';
    return t;
}
}  // namespace

namespace {
constexpr char header[] = "panel,step,x,y,top,bottom,depth,time_ms\n";
}  // namespace

std::string traceOpen(const std::string& path) {
    outputAbandon(std::exchange(traceOutput, -1));
    std::string line;
    const int output = outputOpen("trace", path, line);
    if (output < 0) return line;
    // Written at once, so that a stream that takes nothing (/dev/full) is refused here.
    if (line = outputWrite(output, header, sizeof header - 1); !line.empty()) return line;
    traceOutput = output;
    FillRun& run = fillRun();
    run.tracePanel = 0;
    run.traceStepBase = run.counts.paces;
    return "";
}

void traceBeginPanel(int panel) {
    FillRun& run = fillRun();
    run.tracePanel = panel;
    run.traceStepBase = run.counts.paces;
}

void traceBeginRun() {
    if (traceOutput < 0) return;
    writeRow(header, static_cast<int>(sizeof header - 1));
}

void traceClose() {
    // No row is written once the commit has begun, whatever it leads to.
    const int output = std::exchange(traceOutput, -1);
    if (output < 0) return;
    if (const std::string line = outputCommit(output); !line.empty()) haltOnOutputError(line);
}

namespace {
// The recursive fills' nesting depth; the container fills' points once this one is added.
long depthOf(const FillRun& run) { return run.nesting.depth > 0 ? run.nesting.depth : run.observed.now + 1; }
}  // namespace

[[gnu::noinline]] void writePixelRow(int x, int y) {
    const FillRun& run = fillRun();
    char row[128];
    writeRow(row, std::snprintf(row, sizeof row, "%d,%ld,%d,%d,,,%ld,%s\n", run.tracePanel,
                                run.counts.paces - run.traceStepBase, x, y, depthOf(run), timeText().text));
}

[[gnu::noinline]] void writeSpanRow(int x, int y, int top, int bottom) {
    const FillRun& run = fillRun();
    char row[128];
    writeRow(row,
             std::snprintf(row, sizeof row, "%d,%ld,%d,%d,%d,%d,%ld,%s\n", run.tracePanel,
                           run.counts.paces - run.traceStepBase, x, y, top, bottom, depthOf(run), timeText().text));
}
