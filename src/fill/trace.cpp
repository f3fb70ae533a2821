// trace.cpp - the trace file: one CSV row per step, written through an output (runtime.h), so
// the file appears whole at the end of the run, or, written to a stream, row by row.
#include "trace.h"

#include <array>
#include <cinttypes>
#include <cstdio>

#include "clock.h"
#include "outputs.h"
#include "pixel_access.h"

namespace {
int traceOutput = -1;
int tracePanel = 0;
long pacesAtPanelStart = 0;
std::array<long, 5> pacesAtStartOfPanel{};  // by panel: the step base of each panel begun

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

std::string traceOpen(const std::string& path) {
    outputAbandon(traceOutput);
    std::string line;
    traceOutput = outputOpen("trace", path, line);
    if (traceOutput < 0) return line;
    // Written at once, so that a stream that takes nothing (/dev/full) is refused here.
    static const char header[] = "panel,step,x,y,top,bottom,depth,time_ms\n";
    if (line = outputWrite(traceOutput, header, sizeof header - 1); !line.empty()) {
        traceOutput = -1;
        return line;
    }
    tracePanel = 0;
    pacesAtPanelStart = pixelCounts.paces;
    return "";
}

void traceBeginPanel(int panel) {
    tracePanel = panel;
    pacesAtPanelStart = pixelCounts.paces;
    pacesAtStartOfPanel.at(static_cast<std::size_t>(panel)) = pacesAtPanelStart;
}

void traceResumePanel(int panel) {
    tracePanel = panel;
    pacesAtPanelStart = pacesAtStartOfPanel.at(static_cast<std::size_t>(panel));
}

void traceClose() {
    if (traceOutput < 0) return;
    const std::string line = outputCommit(traceOutput);
    traceOutput = -1;
    if (!line.empty()) haltOnOutputError(line);
}

void tracePixel(std::int16_t x, std::int16_t y, long depth) {
    if (traceOutput < 0) return;
    char row[128];
    writeRow(row, std::snprintf(row, sizeof row, "%d,%ld,%d,%d,,,%ld,%s\n", tracePanel,
                                pixelCounts.paces - pacesAtPanelStart, x, y, depth, timeText().text));
}

void traceSpan(std::int16_t x, std::int16_t y, std::int16_t top, std::int16_t bottom, long depth) {
    if (traceOutput < 0) return;
    char row[128];
    writeRow(row, std::snprintf(row, sizeof row, "%d,%ld,%d,%d,%d,%d,%ld,%s\n", tracePanel,
                                pixelCounts.paces - pacesAtPanelStart, x, y, top, bottom, depth, timeText().text));
}
