// race.cpp - the panels' lanes: what each does, before each turn and as its body.
#include "race.h"

#include <array>
#include <span>

#include "demo.h"
#include "fills.h"
#include "layout.h"
#include "panel_status.h"
#include "predict.h"
#include "progress.h"
#include "scene.h"
#include "scheduler.h"
#include "trace.h"
#include "until.h"
#include "viewer.h"

namespace {
void activateLane(Lane& lane) {
    activatePanel(panels[lane.panel]);
    viewSetActivePanel(lane.panel);
}

// A lane's body: the panel's fill as the main sequence runs it, from its first turn on.
void runLane(Lane& lane) {
    chooseSeed(panels[lane.panel]);
    // The trace's cursor, which the narration's step numbers follow too, with or without a trace.
    traceBeginPanel(lane.panel);
    progressBeginPanel(lane.panel);
    const FillEntry& fill = fillOfPanel(lane.panel);
    if (untilWatch().armed) {
        int x = 0, y = 0;
        const UntilEvent& event = untilWatch().event;
        if (event.kind == UntilKind::pixel) scenePointInPanel(panels[lane.panel], event.x, event.y, x, y);
        untilPanelBegins(lane.panel, x, y, fill.fill, seedX, seedY);
    }
    predictPanelBegins(lane.panel, fill.fill, seedX, seedY);
    fill.fill(seedX, seedY);
    predictFillEnds();
    untilFillEnds();
    progressEndPanel();
}

// The panels' lanes (onlyPanel 0: all four); false when the schedule was stopped.
bool runPanels(bool tracing, LaneStart start, int onlyPanel = 0) {
    progressStartRun(fillNames());
    std::array<Lane, 4> lanes{};
    std::size_t count = 0;
    for (int panel = 1; panel <= 4; ++panel) {
        if (onlyPanel != 0 && panel != onlyPanel) continue;
        Lane& lane = lanes.at(count++);
        lane.body = runLane;
        lane.onTurn = activateLane;
        lane.panel = panel;
        lane.tracing = tracing;
    }
    const bool ended = schedulerRun(std::span<Lane>(lanes.data(), count), start);
    if (!ended) progressRunsAbandoned();
    activatePanel(panels[4]);
    return ended;
}
}  // namespace

void runLanesInTurn(bool tracing) { runPanels(tracing, LaneStart::oneAfterAnother); }
void raceFills(bool tracing) { runPanels(tracing, LaneStart::together); }

bool runChosenFills(bool tracing, bool race, int onlyPanel) {
    return runPanels(tracing, race ? LaneStart::together : LaneStart::oneAfterAnother, onlyPanel);
}
