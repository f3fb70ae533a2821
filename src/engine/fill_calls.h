// fill_calls.h - the calls a fill makes: everything the four fills see of the engine beneath them.
//
// Who calls it: the four fills (src/fill), each of which includes this header, its own
// declarations (fills.h) and its container's header, and nothing else. They paint, test and wait
// through these operations alone, in the coordinates of the active panel's viewport; the screen
// is their only record of progress: a pixel in fillColour is a boundary or already painted, and
// isFillable reads the screen on every call. What the engine does beneath them (counting,
// pacing, the trace, the viewer's marks, the code pane) is pixel_access.h's and the rooms'
// below; the fills name none of it. The recursive fills nest through descend and
// runRecursiveFill (deep_stack.h); the pixel fills take a point's neighbours in the one order
// of sideNeighbours (neighbours.h).
#pragma once

#include <cstdint>

#include "container_observer.h"
#include "deep_stack.h"
#include "fill_run.h"
#include "keyboard.h"
#include "neighbours.h"

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): named program-wide
extern std::uint16_t fillColour;    // paint and boundary of the active panel
extern std::int16_t lineThickness;  // thickness of the current line style (3 once set up)
extern std::int16_t paceDelay;      // the duration of the current pace call; "+"/"-" nudge it
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// Each operation keeps its caller's line (pace: its place) in the fill's source in the running
// fill's record (fill_run.h): the fill's code itself passes nothing for it. plot and drawColumn
// each write the paint's row into the trace, when one is open (trace.h).
void plot(int x, int y, CallSite at = {});                          // putpixel in fillColour
bool isFillable(int x, int y, CallSite at = {});                    // the pixel is not in fillColour
void drawColumn(int x1, int y1, int x2, int y2, CallSite at = {});  // line
// The span fill's scan: the last row, going from y in `direction` (-1 up, +1 down), before the
// first pixel that is not fillable, into `edge`; the start pixel itself is not tested. One
// isFillable per row looked at, and the one that stops it. The span that drawColumn draws next
// is named in the trace by this y, the row it was scanned from.
void scanColumn(int direction, int x, int y, int& edge, CallSite at = {});
// Waits ms, then handles the keyboard: a space pauses until a key that is not a space; at
// most one other key is consumed; every key read costs 100 ms more. Every wait is divided by
// the speed factor; in step mode the wait is a wait for a key instead (see below). While the
// fill's code is shown (code_view.h), the pane is told where the fill is before the wait.
inline void pace(std::uint16_t ms, SourcePlace at = SourcePlace::current());

// Beneath pace: every step but the plain quiet one, out of line.
void paceStep(std::uint16_t ms, SourcePlace at);

// The common step inline: a run that wants nothing of its step but the wait (run.timer.plain),
// whose wait goes on in place without a turn of another lane, and which the back end can wait
// quietly (delayUsQuietly: a virtual clock, no key, no break, nobody composing). It does what
// paceStep does on that path: the count, the place, paceDelay, the run's clock and paced time.
// The levels at depths 2 and 3 take paceStep, whose frame measures a recursive level.
inline void pace(std::uint16_t ms, SourcePlace at) {
    FillRun& run = fillRun();
    const std::uint64_t us = std::uint64_t{ms} * 1000;
    if (run.timer.plain && static_cast<unsigned long>(run.nesting.depth - 2) > 1 && run.dueUs + us < run.turnEndsUs &&
        delayUsQuietly(us)) {
        ++run.counts.steps;
        run.waitPlace = at;
        paceDelay = static_cast<std::int16_t>(ms);
        run.dueUs += us;
        run.timer.pacedUs += us;
        run.stepPaintCount = 0;
        return;
    }
    paceStep(ms, at);
}
