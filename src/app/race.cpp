// race.cpp - the race's scheduler: one fiber per fill, turns in the order of the lanes' clocks.
//
// The scheduler waits the difference between the next lane's due time and the race's time so
// far, so the back end's waits form one schedule (the window's absolute deadlines) as the
// waits of a single fill do. In step mode a key is the wait: the time is skipped instead.
#include "race.h"

#include <array>

#include "clock.h"
#include "deep_stack.h"
#include "demo.h"
#include "fills.h"
#include "lanes.h"
#include "layout.h"
#include "pixel_access.h"
#include "program_end.h"
#include "progress.h"
#include "stacks.h"
#include "trace.h"
#include "viewer.h"

namespace {
// Room for a fill's own frames, a present through the window system and the program's end;
// the recursive fills nest on stacks of their own taken inside the fiber (deep_stack.h).
constexpr std::size_t laneStackBytes = stackSegmentBytes;

struct LaneRun {
    int panel = 0;
    bool tracing = false;
    int fiber = -1;
    bool running = false;
};

// A fiber's body: the panel's fill as the main sequence runs it, from its first turn on.
void runLane(void* arg) {
    const LaneRun& run = *static_cast<const LaneRun*>(arg);
    chooseSeed(panels[run.panel]);
    if (run.tracing) traceBeginPanel(run.panel);
    progressBeginPanel(run.panel);
    fillOfPanel(run.panel).fill(seedX, seedY);
    progressEndPanel();
}

// The running lane whose step is due first; the lower panel on a tie. 0 when all are done.
int nextLane(const std::array<LaneRun, laneCount + 1>& runs) {
    int next = 0;
    for (int i = 1; i <= laneCount; ++i)
        if (runs[i].running && (next == 0 || laneDueUs(i) < laneDueUs(next))) next = i;
    return next;
}

void waitForTurn(int lane) {
    const std::uint64_t wait = laneDueUs(lane) - lanesNowUs();
    if (paceStepMode()) {
        lanesSkip(wait);
        delayUs(0);  // the screen is shown before the step's key is awaited
        return;
    }
    delayUs(wait);
}

void takeTurn(LaneRun& run) {
    waitForTurn(run.panel);
    activatePanel(panels[run.panel]);
    viewSetActivePanel(run.panel);
    laneEnter(run.panel);
    run.running = fiberResume(run.fiber);
    laneLeave();
}
}  // namespace

void raceFills(bool tracing) {
    progressStartRun();
    lanesBegin();
    std::array<LaneRun, laneCount + 1> runs{};
    for (int i = 1; i <= laneCount; ++i) {
        runs[i] = LaneRun{i, tracing, -1, true};
        runs[i].fiber = fiberStart(laneStackBytes, runLane, &runs[i]);
        if (runs[i].fiber < 0) runtimeError(exitOutOfMemory, "raceFills");
    }
    for (int lane = nextLane(runs); lane != 0; lane = nextLane(runs)) takeTurn(runs[lane]);
    lanesEnd();
    activatePanel(panels[laneCount]);
}
