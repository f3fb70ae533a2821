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
#include "panel_record.h"

// Who is told of the run's news: the program's words for the strip and the title. Each call may
// be null (nobody told).
struct RunWatcher {
    void (*panelChanged)(int panel, const PanelStatus& status) = nullptr;  // a panel's status changed
    void (*speedChanged)(const char* factor, bool stepMode) = nullptr;     // pace's speed or step mode
    void (*stepTold)(const StepFacts& step) = nullptr;  // a step is complete: its sentence (narration.h)
};
void progressSetWatcher(const RunWatcher& watcher);
const RunWatcher& progressWatcher();

// The names a panel's status carries: its fill's, from whoever starts the run.
struct PanelNames {
    const char* shortName = "";
    const char* name = "";
};
// Every panel waiting, with its fill's names (panel 1 first), counts zero; the watcher is told
// of all four. The records of the run before, if it began a fill, are kept for
// progressRecallLastBegun.
void progressStartRun(const std::array<PanelNames, 4>& names = {});
// At the program's end, when no fill of this run has begun (a restart or the editor's scene
// that has not run yet): the records become those of the last run that began one, finished or
// cut short, so that the end's numbers are that run's. The watcher is not told.
void progressRecallLastBegun();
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
void progressKeyReadHeld(FillRun& run, std::uint64_t us);
struct StepStart {
    std::uint64_t pacedUs = 0;  // the run's paced time, steps finished
    std::uint64_t heldUs = 0;   // the time keys held it
};
StepStart progressStepModeBegins(FillRun& run);
void progressStepModeEnds(FillRun& run, unsigned ms, const StepStart& start);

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
