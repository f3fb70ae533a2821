// run_context.h - the part of a fill run's record that the containers keep up to date: the
// points that wait, and the one current run.
//
// Who calls it: the point stack and the point queue (a point leaves), the fill engine, whose run
// record (FillRun, src/fill/fill_run.h) begins with this one and which counts a point in as it
// is painted and out as a recursive call returns. currentRun is the run whose fill is running:
// the fill engine's scheduler sets it before each turn; it is never null.
//
// A point waits from its paint until the fill is done with it: the queue's or the stack's
// points, the pixel of each recursive call not yet returned, the band of each open span. Each is
// marked for the viewer (viewMarkWaiting, in the run's colour) while it waits, when the viewer
// keeps marks at all; the marks never touch the screen.
#pragma once

#include "point.h"

struct WaitingPoints {
    long now = 0;
    long peak = 0;
    bool marking = false;  // the viewer keeps marks (viewShowsWaiting) as the run began
    int colour = 0;        // the marks' colour: the fill colour as the run began
};

struct RunContext {
    WaitingPoints waiting;
};

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the one current run, set by the scheduler
extern RunContext* currentRun;

// The marks, out of line: the counts are the common path.
void markWaiting(const WaitingPoints& waiting, Point p, bool on);

inline void pointWaits(Point p) {
    WaitingPoints& w = currentRun->waiting;
    if (++w.now > w.peak) w.peak = w.now;
    if (w.marking) markWaiting(w, p, true);
}

inline void pointLeaves(Point p) {
    WaitingPoints& w = currentRun->waiting;
    --w.now;
    if (w.marking) markWaiting(w, p, false);
}
