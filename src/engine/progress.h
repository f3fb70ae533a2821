// progress.h - how far each panel's fill is: its status for the viewer, its numbers for the
// end of the run, and on request the points waiting after every step.
//
// Who calls it: the main sequence (progressStartRun, progressBeginPanel, progressEndPanel
// around each fill, in the fill's own run; progressOfPanel at the end, or at a break), pace
// (one call per step, and the pause; the key reads, which hold the fills). The counts are the run's own (fill_run.h), taken as the
// panel began, so a step costs a few loads and stores; they are made into the panel's record
// when it is shown or read. Fills run with no panel begun (by the tests, the benchmarks) count
// into panel 0.
//
// Waiting points (fill_run.h): the queue's or the stack's points, the chain of open calls of
// fillRecursive, the open spans of fillSpans. Each is marked for the viewer while it waits, when
// the viewer keeps marks at all.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "fill_run.h"

// How far a panel's fill is. A fill that has not begun is `waiting` for its turn; the strip
// says "not started".
enum class FillState { waiting, running, paused, done };

// One panel's status, as the strip shows it.
struct PanelStatus {
    const char* shortName = "";  // "recursive", "queue", "stack", "spans": the strip's words set it
    FillState state = FillState::waiting;
    long steps = 0;    // pace calls of this fill
    long painted = 0;  // pixels painted; spans drawn for the span fill
    long reads = 0;    // isFillable calls
    long waiting = 0;  // points waiting now: queue or stack size, nesting depth, open spans
    long peakWaiting = 0;
    double pacedMs = 0;     // this fill's paced time so far, the time keys held it included
    double ownMs = 0;       // its own paced time: its steps' waits, without what keys held
    double heldMs = 0;      // the time keys held it: pauses, step keys, key reads' waits
    const char* name = "";  // "fillByQueue": the window title's name (shortName when empty)
};

// Who is told of the run's news: the program's words for the strip and the title. Each call may
// be null (nobody told).
struct RunWatcher {
    void (*panelChanged)(int panel, const PanelStatus& status) = nullptr;  // a panel's status changed
    void (*speedChanged)(const char* factor, bool stepMode) = nullptr;     // pace's speed or step mode
};
void progressSetWatcher(const RunWatcher& watcher);
const RunWatcher& progressWatcher();

// After `step` waits of a fill, `waiting` points waited, and `painted` pixels were painted (for
// the span fill, those its bands cover).
struct WaitingSample {
    long long step;
    long long waiting;
    long long painted = 0;
    bool operator==(const WaitingSample&) const = default;
};

struct FillProgress {
    PanelStatus status;            // as the viewer was last told
    long plots = 0;                // plot calls
    long spans = 0;                // drawColumn calls: spans drawn
    long long bandPixels = 0;      // pixels covered by the drawn spans' bands
    std::uint64_t pacedUs = 0;     // time spent in pace, steps finished so far
    std::uint64_t heldUs = 0;      // of the time in pace, what keys held it (not its own time)
    std::uint64_t keyStepsUs = 0;  // the waits of the steps that a step key took in place of them
    bool started = false;
    std::size_t stackPerLevel = 0;             // the recursive fills: stack bytes one level takes (0: none)
    std::vector<WaitingSample> waitingSeries;  // only with progressRecordWaiting(true)
    const FillRun* run = nullptr;              // the run counting into it, until its fill ends
};

// The names a panel's status carries: its fill's, from whoever starts the run.
struct PanelNames {
    const char* shortName = "";
    const char* name = "";
};
// Every panel waiting, with its fill's names (panel 1 first), counts zero; the watcher is told
// of all four.
void progressStartRun(const std::array<PanelNames, 4>& names = {});
// The running fill's run begins panel 1 to 4 now: running, counts from here.
void progressBeginPanel(int panel);
// The fill has returned: done, nothing waiting; the run counts into panel 0 again.
void progressEndPanel();
// The runs counting into panels 1 to 4 are given up in the middle (a schedule stopped): each
// panel keeps its counts as they are now, and neither a record nor the code pane points at a run
// any more (their records go away with their lanes).
void progressRunsAbandoned();
// Every panel's record as it is now, and those records back again, the viewer told of each (the
// console's editor, left without running, shows the run before as it ended). Only records that
// no run counts into any more (their fills done or given up) are taken back.
using ProgressRecords = std::array<FillProgress, 5>;
ProgressRecords progressRecords();
void progressRestore(const ProgressRecords& records);
// Whether each step's waiting count is kept (off at the start; costs nothing while off).
void progressRecordWaiting(bool on);

// pace: a step is counted (only while the counts are wanted at every step, run.timer.everyStep:
// an unwatched step's counts are made when read, progressOfPanel); a step's wait begins, its
// pause starts or ends, the step ends, the times being clockUs() readings. A step whose wait
// is known to move the clock by exactly `us` adds that to run.timer.pacedUs instead.
void progressCountStep();
inline void progressStepBegins(FillRun& run, std::uint64_t nowUs) {
    run.timer.inPace = true;
    run.timer.enteredUs = nowUs;
}
void progressPaused(bool paused);
inline void progressStepEnds(FillRun& run, std::uint64_t nowUs) {
    run.timer.pacedUs += nowUs - run.timer.enteredUs;
    run.timer.inPace = false;
}

// Keys hold the fills, and that time is not a fill's own. A key read that finds no key waiting
// holds every fill whose step is under way (a pause, a step key; in a race all four) from
// progressHoldBegins to progressHoldEnds; the wait that a key's read costs holds the fill that
// read it (progressKeyReadHeld). In step mode a step key takes the place of the step's wait
// (one after another: unless it is "g"; in a race always, the scheduler waiting no time): the
// fill's own time counts a step begun in step mode as its wait at the speed in force, from
// progressStepModeBegins to progressStepModeEnds, so that its own time is that of the same steps
// paced.
void progressHoldBegins(std::uint64_t nowUs);
void progressHoldEnds(std::uint64_t nowUs);
void progressKeyReadHeld(const FillRun& run, std::uint64_t us);
struct StepStart {
    std::uint64_t pacedUs = 0;  // the run's paced time, steps finished
    std::uint64_t heldUs = 0;   // the time keys held it
};
StepStart progressStepModeBegins(const FillRun& run);
void progressStepModeEnds(const FillRun& run, unsigned ms, const StepStart& start);

// Panel 0 to 4 as it is now, each counted from its own run. The paced time of a step still
// under way (a run ended by a break inside pace, or a lane waiting for its turn) is counted up
// to now by progressPacedUs.
const FillProgress& progressOfPanel(int panel);
std::uint64_t progressPacedUs(int panel);
// Of that, the time keys held it, up to now; and its own time (paced, less held, with the waits
// that step keys took).
std::uint64_t progressHeldUs(int panel);
std::uint64_t progressOwnUs(int panel);
const std::vector<WaitingSample>& progressWaitingSeries(int panel);
