// trace.h - an optional CSV record of every step of the fills, in painting order.
//
// Who calls it: the program (traceOpen when asked for a trace file, traceBeginPanel right
// before each panel's fill, in the fill's own run; traceClose at the normal end) and the fills
// (one row call per painted pixel or drawn span). Without traceOpen the row calls cost one
// compare: the row is made out of line.
//
// The file starts with the header row "panel,step,x,y,top,bottom,depth,time_ms"; then one row
// per painted pixel or drawn span. The file is an output (outputs.h): a regular file appears
// whole when the trace is closed or the run ends, so after a break (exit 255) or an exhausted
// heap (exit 203) it holds every step up to that point; a stream (a FIFO, "-") gets each row
// as it happens. A row that cannot be written ends the run (haltOnOutputError).
//   panel    the number given to the last traceBeginPanel (0 before the first)
//   step     pace calls made in the run since that traceBeginPanel, before this paint: the
//            waits this fill has had so far
//   x, y     the painted pixel; for a span, its start point (x is the span's centre column)
//   top, bottom  rows of a span, inclusive; empty for a pixel row
//   depth    the recursive fills: nesting depth of the call that paints, the seed's call 1;
//            the container fills: points waiting in the container after this one was added
//   time_ms  clockMs() when the paint was made (virtual time headless, real in a window); once
//            the speed of the waits has been other than 1 (paceClockFractional), the clock
//            in milliseconds with up to three decimals and no trailing zeros ("7.5")
#pragma once

#include <cstdint>
#include <string>

#include "fill_run.h"

// Opens the output and writes the header row. Returns "" on success, otherwise one line saying
// why not; then nothing is changed on disk and tracing stays off.
std::string traceOpen(const std::string& path);
void traceBeginPanel(int panel);  // panel 0 to 4
// Another run of the fills follows in the same file (the console's restart): the header row
// again, so that the file holds each run as a file of its own would, one after the other.
void traceBeginRun();
// Completes the file; one that cannot be completed ends the run (haltOnOutputError).
void traceClose();

// The rows, made out of line while a trace is open or the steps are told (never inlined: a row's buffer would sit in
// every recursive level's frame).
void writePixelRow(int x, int y);
void writeSpanRow(int x, int y, int top, int bottom);

// The trace's output (outputs.h) while a trace is open; traceRowsOnly while no trace is open but
// the steps are told in words (narration.h), which the rows' calls tell too; else traceOff.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the trace file, program-wide
extern int traceOutput;
constexpr int traceOff = -1, traceRowsOnly = -2;
// Sets traceOutput to traceRowsOnly or traceOff, when no trace is open, as the words want.
void traceRowsWanted();

inline void tracePixel(int x, int y) {
    if (traceOutput != traceOff) writePixelRow(x, y);
}
inline void traceSpan(int x, int y, int top, int bottom) {
    if (traceOutput != traceOff) writeSpanRow(x, y, top, bottom);
}
