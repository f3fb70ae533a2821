// progress.cpp - each panel's fill status, counted from its run's counts at the panel's start.
#include "progress.h"

#include <algorithm>
#include <array>
#include <utility>

#include "clock.h"
#include "code_view.h"
#include "narration.h"
#include "pixel_access.h"
#include "scheduler.h"
#include "viewer.h"

namespace {
// Each panel's numbers outlive the run that made them: the stats read them at whatever end. While
// a panel's fill runs, its record is the run's own (FillRun::progress), and the panel's entry here
// points at that run.
struct ProgressState {
    std::array<FillProgress, 5> panels{};     // by panel number; 0: fills run with no panel begun
    std::array<FillProgress, 5> lastBegun{};  // the last run before this one that began a fill
    bool recording = false;
    RunWatcher watcher;                // told of each panel's change
    bool holding = false;              // a key read waits for a key: the fills under way are held
    std::uint64_t holdingSinceUs = 0;  // clockUs() as it began
};
ProgressState progress;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): read at every end

FillProgress& panelRecord(int panel) { return progress.panels.at(static_cast<std::size_t>(panel)); }

// The record the run counts into: its own while it runs in a panel, panel 0's otherwise.
FillProgress& recordOf(FillRun& run) { return run.panel > 0 ? run.progress : panelRecord(0); }

// The paced time and the time held up to now: a step under way (a run read at a break, a lane
// waiting for its turn, a pause shown) counts up to now, and so does a hold under way.
struct PacedNow {
    std::uint64_t paced = 0;
    std::uint64_t held = 0;
};
PacedNow pacedNow(const FillProgress& p, const FillRun* run) {
    PacedNow t{p.pacedUs, p.heldUs};
    if (!run || !run->timer.inPace) return t;
    const std::uint64_t now = clockUs();
    t.paced += now - run->timer.enteredUs;
    if (progress.holding) t.held += now - progress.holdingSinceUs;
    return t;
}

std::uint64_t ownUs(const FillProgress& p, const PacedNow& t) {
    return t.paced - std::min(t.paced, t.held) + p.keyStepsUs;
}

// The run's counts since the panel began, into the panel's record.
void count(FillProgress& p, const FillRun& run) {
    const PixelCounts& now = run.counts;
    const PixelCounts& atStart = run.atStart;
    p.plots = now.plots - atStart.plots;
    p.spans = now.spans - atStart.spans;
    p.bandPixels = now.bandPixels - atStart.bandPixels;
    p.status.steps = now.steps - atStart.steps;
    p.status.painted = p.plots + p.spans;
    p.status.reads = now.reads - atStart.reads;
    p.status.waiting = run.observed.now;
    p.status.peakWaiting = run.observed.peak;
    p.pacedUs = run.timer.pacedUs;
    p.status.pacedMs = static_cast<double>(p.pacedUs) / 1000.0;
    const PacedNow t = pacedNow(p, &run);
    p.status.ownMs = static_cast<double>(ownUs(p, t)) / 1000.0;
    p.status.heldMs = static_cast<double>(t.held) / 1000.0;
    p.stackPerLevel = levelBytesOf(run.nesting);
}

// Whether the run's counts are made at every step.
void decideEveryStep(FillRun& run) {
    run.timer.everyStep = run.waiting.marking || progress.recording || codeViewShown() || narrationWanted();
    refreshPlainSteps(run);
}

// ... and to the viewer.
void refresh(FillRun& run) {
    FillProgress& p = recordOf(run);
    count(p, run);
    if (run.panel > 0 && progress.watcher.panelChanged) progress.watcher.panelChanged(run.panel, p.status);
}

void sample(FillRun& run) {
    FillProgress& p = recordOf(run);
    if (progress.recording) p.waitingSeries.push_back({p.status.steps, run.observed.now, p.plots + p.bandPixels});
}

// The run that counts into panel: its own, or for panel 0 the running one when it has none.
FillRun* runOf(int panel) {
    if (FillRun* run = panelRecord(panel).run) return run;
    return panel == 0 && fillRun().panel == 0 ? &fillRun() : nullptr;
}

// Whether a fill of the run began: a panel's record that began, or one a running fill counts into.
bool anyBegun(const std::array<FillProgress, 5>& panels) {
    return std::any_of(panels.begin() + 1, panels.end(), [](const FillProgress& p) { return p.started || p.run; });
}

// The panel's record as it is now: counted from its run's counts while one counts into it.
FillProgress& countedRecord(int panel) {
    FillRun* run = runOf(panel);
    if (!run) return panelRecord(panel);
    FillProgress& p = panel > 0 ? run->progress : panelRecord(panel);
    count(p, *run);
    return p;
}

// The run's record becomes the panel's own: it no longer counts into it.
void keepRecord(FillRun& run) {
    run.progress.run = nullptr;
    panelRecord(run.panel) = run.progress;
}
}  // namespace

void progressStartRun(const std::array<PanelNames, 4>& names) {
    // The run before is kept as it is now, its counts made and no record pointing at a run.
    if (anyBegun(progress.panels))
        for (int panel = 1; panel <= 4; ++panel) {
            if (FillRun* run = panelRecord(panel).run) {
                count(run->progress, *run);
                keepRecord(*run);
            }
            progress.lastBegun.at(static_cast<std::size_t>(panel)) = std::move(panelRecord(panel));
        }
    for (int panel = 1; panel <= 4; ++panel) {
        FillProgress& p = panelRecord(panel);
        p = FillProgress{};
        p.status.shortName = names.at(static_cast<std::size_t>(panel - 1)).shortName;
        p.status.name = names.at(static_cast<std::size_t>(panel - 1)).name;
        if (progress.watcher.panelChanged) progress.watcher.panelChanged(panel, p.status);
    }
}

void progressSetWatcher(const RunWatcher& watcher) { progress.watcher = watcher; }
const RunWatcher& progressWatcher() { return progress.watcher; }

void progressBeginPanel(int panel) {
    FillRun& run = fillRun();
    if (run.panel > 0) {  // a run that goes on to another panel: the one before keeps its counts
        count(run.progress, run);
        keepRecord(run);
    }
    run.panel = panel;
    run.atStart = run.counts;
    run.observed.now = 0;
    run.observed.peak = 0;
    run.waiting.marking = viewShowsWaiting();
    run.waiting.colour = fillColour;
    run.observed.moved = narrationWanted() ? narrationPointMoved : run.waiting.marking ? markWaitingPoint : nullptr;
    run.said = StepFacts{};
    run.openMarks.clear();
    run.nesting = Nesting{};  // a panel's levels are its own fill's, not those of a fill before it
    run.timer = StepTimer{};
    decideEveryStep(run);
    const PanelStatus named = panelRecord(panel).status;
    FillProgress& p = run.progress;
    p = FillProgress{};
    p.status.shortName = named.shortName;
    p.status.name = named.name;
    p.status.state = FillState::running;
    p.started = true;
    p.run = &run;
    panelRecord(panel).run = &run;
    refresh(run);
}

void progressEndPanel() {
    FillRun& run = fillRun();
    narrationStepEnds(run);  // the fill's last step
    FillProgress& p = recordOf(run);
    p.status.state = FillState::done;
    refresh(run);
    replayFillEnds(run);  // a moment beyond this fill's last step: held where it ends
    sample(run);
    p.run = nullptr;
    if (run.panel > 0) keepRecord(run);
    codeViewRunEnds(run);
    // Panel 0 becomes the run's again, with a timer of its own steps.
    run.panel = 0;
    run.atStart = PixelCounts{};
    run.timer = StepTimer{};
    decideEveryStep(run);
}

void progressRunsAbandoned() {
    for (int panel = 1; panel <= 4; ++panel) {
        FillRun* run = panelRecord(panel).run;
        if (!run) continue;
        count(run->progress, *run);  // the paced time of the steps finished
        // Its record goes away with its lane: the code pane lets go of it too.
        codeViewRunGivenUp(*run);
        keepRecord(*run);
    }
}

ProgressRecords progressRecords() {
    ProgressRecords records = progress.panels;
    for (int panel = 1; panel <= 4; ++panel)
        records.at(static_cast<std::size_t>(panel)) = countedRecord(panel);  // counted up to now
    return records;
}

void progressRestore(const ProgressRecords& records) {
    for (int panel = 1; panel <= 4; ++panel) {
        FillProgress& p = panelRecord(panel);
        const FillProgress& kept = records.at(static_cast<std::size_t>(panel));
        if (p.run || kept.run) continue;
        p = kept;
        if (progress.watcher.panelChanged) progress.watcher.panelChanged(panel, p.status);
    }
}

void progressRecordWaiting(bool on) {
    progress.recording = on;
    decideEveryStep(fillRun());
}

// Out of line: pace, which calls it only while counts are wanted at every step (the counts or
// the code shown as they change, a waiting series), keeps a small frame.
[[gnu::noinline]] void progressCountStep() {
    FillRun& run = fillRun();
    // Made at every step only for a viewer that shows the counts as they change, or a waiting
    // series.
    FillProgress& p = recordOf(run);
    if (run.waiting.marking) refresh(run);
    else count(p, run);
    // Before this step's wait: the steps so far are those before it.
    if (progress.recording) p.waitingSeries.push_back({p.status.steps - 1, run.observed.now, p.plots + p.bandPixels});
    if (codeViewShown()) codeViewAtWait(run);
    // The step before this wait is complete: its sentence shows while the wait lasts.
    if (narrationWanted()) narrationStepEnds(run);
}

void progressPaused(bool paused) {
    FillRun& run = fillRun();
    FillProgress& p = recordOf(run);
    const FillState state = paused ? FillState::paused : FillState::running;
    if (p.status.state == state || run.panel == 0) return;
    p.status.state = state;
    refresh(run);
}

void progressRecallLastBegun() {
    if (anyBegun(progress.panels) || !anyBegun(progress.lastBegun)) return;
    for (int panel = 1; panel <= 4; ++panel)
        panelRecord(panel) = std::exchange(progress.lastBegun.at(static_cast<std::size_t>(panel)), FillProgress{});
}

void progressHoldBegins(std::uint64_t nowUs) {
    progress.holding = true;
    progress.holdingSinceUs = nowUs;
}

void progressHoldEnds(std::uint64_t nowUs) {
    if (!progress.holding) return;
    progress.holding = false;
    const std::uint64_t us = nowUs - progress.holdingSinceUs;
    // Every fill whose step is under way was held: in a race the others wait inside theirs.
    for (int panel = 0; panel <= 4; ++panel)
        if (FillRun* run = runOf(panel); run && run->timer.inPace) recordOf(*run).heldUs += us;
}

void progressKeyReadHeld(FillRun& run, std::uint64_t us) { recordOf(run).heldUs += us; }

StepStart progressStepModeBegins(FillRun& run) { return {run.timer.pacedUs, recordOf(run).heldUs}; }

void progressStepModeEnds(FillRun& run, unsigned ms, const StepStart& start) {
    // The step's wait as pace would scale it, without the fractions it carries from step to step.
    const int speed = paceSpeed();
    std::uint64_t wait = std::uint64_t{ms} * 1000;
    if (speed == maxSpeed) wait = 0;
    else if (paceClockFractional()) wait = wait << (6 - speed) >> 6;
    // What of the step's time the keys did not hold: the wait where it was waited, else nothing.
    FillProgress& p = recordOf(run);
    const std::uint64_t paced = run.timer.pacedUs - start.pacedUs, held = p.heldUs - start.heldUs;
    const std::uint64_t waited = paced - std::min(paced, held);
    p.keyStepsUs += wait - std::min(wait, waited);
}

const FillProgress& progressOfPanel(int panel) {
    // The fill in progress has painted and read since its last step (a run ended by 202 or 203,
    // or a lane waiting for its turn).
    return countedRecord(panel);
}

// Every panel whose step is under way counts it up to now: in a race the others wait inside theirs.
std::uint64_t progressPacedUs(int panel) { return pacedNow(progressOfPanel(panel), runOf(panel)).paced; }
std::uint64_t progressHeldUs(int panel) { return pacedNow(progressOfPanel(panel), runOf(panel)).held; }
std::uint64_t progressOwnUs(int panel) {
    const FillProgress& p = progressOfPanel(panel);
    return ownUs(p, pacedNow(p, runOf(panel)));
}

const std::vector<WaitingSample>& progressWaitingSeries(int panel) { return progressOfPanel(panel).waitingSeries; }
