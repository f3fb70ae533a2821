// progress.cpp - each panel's fill status, counted from pixelCounts at the panel's start.
#include "progress.h"

#include <array>

#include "clock.h"
#include "fills.h"
#include "viewer.h"

WaitingPoints waitingPoints;
StepTimer stepTimer;

namespace {
// What a panel's fill has under way. Kept per panel, so fills that take turns (a race) each
// keep theirs; waitingPoints is the current panel's, swapped in by progressResumePanel.
struct PanelRun {
    PixelCounts atStart;    // pixelCounts as the panel began
    WaitingPoints waiting;  // while another panel is current
    StepTimer timer;        // likewise
};

struct ProgressState {
    std::array<FillProgress, 5> panels{};  // by panel number; 0: fills run with no panel begun
    std::array<PanelRun, 5> runs{};
    int current = 0;
    bool recording = false;
};
ProgressState progress;

FillProgress& current() { return progress.panels[static_cast<std::size_t>(progress.current)]; }
PanelRun& run(int panel) { return progress.runs.at(static_cast<std::size_t>(panel)); }
PanelRun& currentRun() { return run(progress.current); }

// The counts since the panel began, into its record.
void count() {
    FillProgress& p = current();
    const PixelCounts& now = pixelCounts;
    const PixelCounts& atStart = currentRun().atStart;
    p.plots = now.plots - atStart.plots;
    p.spans = now.columns - atStart.columns;
    p.status.steps = now.paces - atStart.paces;
    p.status.painted = p.plots + p.spans;
    p.status.reads = now.fillableTests - atStart.fillableTests;
    p.status.waiting = waitingPoints.now;
    p.status.peakWaiting = waitingPoints.peak;
    p.pacedUs = stepTimer.pacedUs;
    p.status.pacedMs = static_cast<double>(p.pacedUs) / 1000.0;
}

// Whether the current panel's counts are made at every step.
void decideEveryStep() { stepTimer.everyStep = waitingPoints.marking || progress.recording; }

// ... and to the viewer.
void refresh() {
    count();
    if (progress.current > 0) viewSetPanel(progress.current, current().status);
}

void sample() {
    FillProgress& p = current();
    if (progress.recording) p.waitingSeries.push_back({p.status.steps, waitingPoints.now});
}

int bandHalfWidth() { return lineThickness / 2; }
}  // namespace

void progressStartRun() {
    for (int panel = 1; panel <= 4; ++panel) {
        FillProgress& p = progress.panels[static_cast<std::size_t>(panel)];
        p = FillProgress{};
        p.status.shortName = fillOfPanel(panel).shortName;
        p.status.name = fillOfPanel(panel).name;
        viewSetPanel(panel, p.status);
    }
}

void progressBeginPanel(int panel) {
    currentRun().timer = stepTimer;
    progress.current = panel;
    currentRun() = PanelRun{};
    currentRun().atStart = pixelCounts;
    waitingPoints = WaitingPoints{};
    waitingPoints.marking = viewShowsWaiting();
    stepTimer = StepTimer{};
    decideEveryStep();
    FillProgress& p = current();
    const PanelStatus named = p.status;
    p = FillProgress{};
    p.status.shortName = named.shortName;
    p.status.name = named.name;
    p.status.state = FillState::running;
    p.started = true;
    refresh();
}

void progressEndPanel() {
    FillProgress& p = current();
    p.status.state = FillState::done;
    refresh();
    sample();
    // Panel 0 becomes current again, with the timer of its own steps.
    currentRun().timer = stepTimer;
    progress.current = 0;
    stepTimer = currentRun().timer;
    decideEveryStep();
}

void progressRecordWaiting(bool on) {
    progress.recording = on;
    decideEveryStep();
}

void progressCountStep() {
    // Made at every step only for a viewer that shows the counts as they change, or a waiting
    // series.
    if (waitingPoints.marking) refresh();
    else count();
    // Before this step's wait: the steps so far are those before it.
    FillProgress& p = current();
    if (progress.recording) p.waitingSeries.push_back({p.status.steps - 1, waitingPoints.now});
}

void progressPaused(bool paused) {
    FillProgress& p = current();
    const FillState state = paused ? FillState::paused : FillState::running;
    if (p.status.state == state || progress.current == 0) return;
    p.status.state = state;
    refresh();
}

void progressResumePanel(int panel) {
    // The counts are live only while the panel is current: its record is brought up to date
    // before it stops being so, for whoever reads it meanwhile (the stats at a break).
    if (progress.current > 0) count();
    currentRun().waiting = waitingPoints;
    currentRun().timer = stepTimer;
    progress.current = panel;
    waitingPoints = currentRun().waiting;
    stepTimer = currentRun().timer;
}

const FillProgress& progressOfPanel(int panel) {
    // The fill in progress has painted and read since its last step (a run ended by 202 or 203).
    if (panel == progress.current) count();
    return progress.panels.at(static_cast<std::size_t>(panel));
}

std::uint64_t progressPacedUs(int panel) {
    std::uint64_t us = progressOfPanel(panel).pacedUs;
    // Every panel whose step is under way: in a race the others wait inside theirs.
    const StepTimer& t = panel == progress.current ? stepTimer : run(panel).timer;
    if (t.inPace) us += clockUs() - t.enteredUs;
    return us;
}

const std::vector<WaitingSample>& progressWaitingSeries(int panel) { return progressOfPanel(panel).waitingSeries; }

void progressSpanOpens(std::int16_t x, std::int16_t top, std::int16_t bottom) {
    current().bandPixels += static_cast<long long>(bottom - top + 1) * lineThickness;
    if (++waitingPoints.now > waitingPoints.peak) waitingPoints.peak = waitingPoints.now;
    if (waitingPoints.marking)
        viewMarkWaitingBand(x - bandHalfWidth(), top, x + bandHalfWidth(), bottom, fillColour, true);
}

void progressSpanCloses(std::int16_t x, std::int16_t top, std::int16_t bottom) {
    --waitingPoints.now;
    if (waitingPoints.marking)
        viewMarkWaitingBand(x - bandHalfWidth(), top, x + bandHalfWidth(), bottom, fillColour, false);
}
