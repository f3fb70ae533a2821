// progress.h - how far each panel's fill is: its status for the viewer, its numbers for the
// end of the run, and on request the points waiting after every step.
//
// Who calls it: the main sequence (progressStartRun, progressBeginPanel, progressEndPanel
// around each fill; progressOfPanel at the end), pace (one call per step, and the pause), and
// the four fills (a point starts or stops waiting). The counts come from pixelCounts at the
// panel's start, so a step costs a few subtractions and one viewSetPanel.
//
// Waiting points: the queue's or the stack's points, the chain of open calls of fillRecursive
// (the pixel of each call not yet returned), the open spans of fillSpans (the band of each
// span call not yet returned). Each is marked for the viewer (viewMarkWaiting, in the panel's
// colour) while it waits, when the viewer keeps marks at all; the marks never touch the
// screen. Fills run with no panel begun (by the tests, the benchmarks) count into panel 0.
#pragma once

#include <cstdint>
#include <vector>

#include "panel_status.h"
#include "pixel_access.h"

// After `step` waits of a fill, `waiting` points waited.
struct WaitingSample {
    long long step;
    long long waiting;
    bool operator==(const WaitingSample&) const = default;
};

struct FillProgress {
    PanelStatus status;         // as the viewer was last told
    long plots = 0;             // plot calls
    long spans = 0;             // drawColumn calls: spans drawn
    long long bandPixels = 0;   // pixels covered by the drawn spans' bands
    std::uint64_t pacedUs = 0;  // time spent in pace, steps finished so far
    bool started = false;
    std::vector<WaitingSample> waitingSeries;  // only with progressRecordWaiting(true)
};

// The points waiting in the fill in progress. Kept apart so the fills' calls stay inline.
struct WaitingPoints {
    long now = 0;
    long peak = 0;
    bool marking = false;  // viewShowsWaiting() as the panel began
};
extern WaitingPoints waitingPoints;

// The timing of the current panel's steps, kept apart for the same reason: pace reads it at
// every step.
struct StepTimer {
    bool everyStep = false;       // the counts are wanted at every step (marking or a waiting series)
    bool inPace = false;          // a step's wait is under way
    std::uint64_t enteredUs = 0;  // clockUs() as it began
    std::uint64_t pacedUs = 0;    // time spent in pace, steps finished so far
};
extern StepTimer stepTimer;

// Every panel waiting, with its short name, counts zero; the viewer is told of all four.
void progressStartRun();
// Panel 1 to 4 starts its fill now: running, counts from here.
void progressBeginPanel(int panel);
// The fill has returned: done, nothing waiting.
void progressEndPanel();
// Fills that take turns (a race, lanes.h): panel 0 to 4 becomes current again, with its own
// waiting points and counts base; the one current before keeps its own, counted up to now
// (call it while pixelCounts is still that panel's).
void progressResumePanel(int panel);
// Whether each step's waiting count is kept (off at the start; costs nothing while off).
void progressRecordWaiting(bool on);

// pace: a step begins (before its wait), the step's pause starts or ends, the step ends; the
// times are clockUs() readings. An unwatched step only notes the time: the counts are made when
// read (progressOfPanel).
void progressCountStep();
inline void progressStepBegins(std::uint64_t nowUs) {
    if (stepTimer.everyStep) progressCountStep();
    stepTimer.inPace = true;
    stepTimer.enteredUs = nowUs;
}
void progressPaused(bool paused);
inline void progressStepEnds(std::uint64_t nowUs) {
    stepTimer.pacedUs += nowUs - stepTimer.enteredUs;
    stepTimer.inPace = false;
}

// Panel 0 to 4 as it is now. The paced time of a step still under way (a run ended by a break
// inside pace) is counted up to now by progressPacedUs.
const FillProgress& progressOfPanel(int panel);
std::uint64_t progressPacedUs(int panel);
const std::vector<WaitingSample>& progressWaitingSeries(int panel);

// The fills' calls: a point (a span's band) starts or stops waiting.
inline void progressPointWaits(std::int16_t x, std::int16_t y) {
    if (++waitingPoints.now > waitingPoints.peak) waitingPoints.peak = waitingPoints.now;
    if (waitingPoints.marking) viewMarkWaiting(x, y, fillColour, true);
}
inline void progressPointLeaves(std::int16_t x, std::int16_t y) {
    --waitingPoints.now;
    if (waitingPoints.marking) viewMarkWaiting(x, y, fillColour, false);
}
// A span's band: lineThickness columns centred on x, rows top to bottom.
void progressSpanOpens(std::int16_t x, std::int16_t top, std::int16_t bottom);
void progressSpanCloses(std::int16_t x, std::int16_t top, std::int16_t bottom);
