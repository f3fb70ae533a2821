// trace.cpp - the trace file: one CSV row per step, written through an output (outputs.h), so
// the file appears whole at the end of the run, or, written to a stream, row by row.
#include "trace.h"

#include <charconv>
#include <cstdint>
#include <utility>

#include "clock.h"
#include "narration.h"
#include "outputs.h"
#include "pixel_access.h"
#include "scheduler.h"

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the trace file, program-wide
int traceOutput = traceOff;

void traceRowsWanted() {
    if (traceOutput < 0) traceOutput = narrationWanted() ? traceRowsOnly : traceOff;
}

namespace {

// A row that cannot be written ends the run: a trace with a hole would mislead.
void writeRow(const char* row, int length) {
    if (length < 0) return;
    if (std::string line = outputWrite(traceOutput, row, static_cast<std::size_t>(length)); !line.empty())
        haltOnOutputError(line);
}

// A row as it is made: each field appended in place with std::to_chars, which neither parses a
// format nor consults the locale.
struct RowText {
    char text[128];
    char* end = text;

    void number(long long value) { end = std::to_chars(end, text + sizeof text, value).ptr; }
    void put(char c) { *end++ = c; }
    // The time_ms field: whole milliseconds (clockMs) while the speed has stayed at 1, as the
    // trace always had; once the waits are scaled, the clock's microseconds as a decimal with
    // up to three places and no trailing zeros ("7.5"; "7" for 7.000).
    void time() {
        if (!paceClockFractional()) return number(static_cast<long long>(clockMs()));
        const std::uint64_t us = clockUs();
        number(static_cast<long long>(us / 1000));
        unsigned fraction = static_cast<unsigned>(us % 1000);
        if (fraction == 0) return;
        put('.');
        for (unsigned place = 100; fraction != 0; place /= 10) {
            put(static_cast<char>('0' + fraction / place));
            fraction %= place;
        }
    }
    void write() const { writeRow(text, static_cast<int>(end - text)); }
};
}  // namespace

namespace {
constexpr char header[] = "panel,step,x,y,top,bottom,depth,time_ms\n";
}  // namespace

std::string traceOpen(const std::string& path) {
    if (const int before = std::exchange(traceOutput, traceOff); before >= 0) outputAbandon(before);
    traceRowsWanted();
    std::string line;
    const int output = outputOpen("trace", path, line);
    if (output < 0) return line;
    // Written at once, so that a stream that takes nothing (/dev/full) is refused here.
    if (line = outputWrite(output, header, sizeof header - 1); !line.empty()) return line;
    traceOutput = output;
    traceRowsWanted();
    FillRun& run = fillRun();
    run.tracePanel = 0;
    run.traceStepBase = run.counts.steps;
    return "";
}

void traceBeginPanel(int panel) {
    FillRun& run = fillRun();
    run.tracePanel = panel;
    run.traceStepBase = run.counts.steps;
}

void traceBeginRun() {
    if (traceOutput < 0) return;
    writeRow(header, static_cast<int>(sizeof header - 1));
}

void traceClose() {
    // No row is written once the commit has begun, whatever it leads to.
    const int output = std::exchange(traceOutput, traceOff);
    traceRowsWanted();
    if (output < 0) return;
    if (const std::string line = outputCommit(output); !line.empty()) haltOnOutputError(line);
}

namespace {
// The recursive fills' nesting depth; the container fills' points once this one is added.
long depthOf(const FillRun& run) { return run.nesting.depth > 0 ? run.nesting.depth : run.observed.now + 1; }

// panel,step,x,y,top,bottom,depth,time_ms: the fields up to x and y.
void startRow(RowText& row, const FillRun& run, int x, int y) {
    row.number(run.tracePanel);
    row.put(',');
    row.number(run.counts.steps - run.traceStepBase);
    row.put(',');
    row.number(x);
    row.put(',');
    row.number(y);
    row.put(',');
}

// depth and time_ms, and the row's end.
void endRow(RowText& row, const FillRun& run) {
    row.number(depthOf(run));
    row.put(',');
    row.time();
    row.put('\n');
}

// The rows are formatted with every call inlined (std::to_chars's own among them); writing
// them stays a call.
[[gnu::flatten]] void formatPixelRow(RowText& row, int x, int y) {
    const FillRun& run = fillRun();
    startRow(row, run, x, y);
    row.put(',');
    row.put(',');
    endRow(row, run);
}

[[gnu::flatten]] void formatSpanRow(RowText& row, int x, int y, int top, int bottom) {
    const FillRun& run = fillRun();
    startRow(row, run, x, y);
    row.number(top);
    row.put(',');
    row.number(bottom);
    row.put(',');
    endRow(row, run);
}
}  // namespace

[[gnu::noinline]] void writePixelRow(int x, int y) {
    if (traceOutput >= 0 && replayRowIsNew(fillRun().tracePanel)) {
        RowText row;
        formatPixelRow(row, x, y);
        row.write();
    }
    if (narrationWanted()) narrationNotePixel(x, y);
}

[[gnu::noinline]] void writeSpanRow(int x, int y, int top, int bottom) {
    if (traceOutput >= 0 && replayRowIsNew(fillRun().tracePanel)) {
        RowText row;
        formatSpanRow(row, x, y, top, bottom);
        row.write();
    }
    if (narrationWanted()) narrationNoteSpan(x, y, top, bottom);
}
