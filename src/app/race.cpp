// race.cpp - the panels' lanes: what each does, before each turn and as its body.
#include "race.h"

#include <array>

#include "demo.h"
#include "fills.h"
#include "layout.h"
#include "progress.h"
#include "scheduler.h"
#include "trace.h"
#include "viewer.h"

namespace {
void activateLane(Lane& lane) {
    activatePanel(panels[lane.panel]);
    viewSetActivePanel(lane.panel);
}

// A lane's body: the panel's fill as the main sequence runs it, from its first turn on.
void runLane(Lane& lane) {
    chooseSeed(panels[lane.panel]);
    if (lane.tracing) traceBeginPanel(lane.panel);
    progressBeginPanel(lane.panel);
    fillOfPanel(lane.panel).fill(seedX, seedY);
    progressEndPanel();
}

void runPanels(bool tracing, LaneStart start) {
    progressStartRun();
    std::array<Lane, 4> lanes{};
    for (int i = 0; i < 4; ++i) {
        Lane& lane = lanes.at(static_cast<std::size_t>(i));
        lane.body = runLane;
        lane.onTurn = activateLane;
        lane.panel = i + 1;
        lane.tracing = tracing;
    }
    schedulerRun(lanes, start);
    activatePanel(panels[4]);
}
}  // namespace

void runLanesInTurn(bool tracing) { runPanels(tracing, LaneStart::oneAfterAnother); }
void raceFills(bool tracing) { runPanels(tracing, LaneStart::together); }
