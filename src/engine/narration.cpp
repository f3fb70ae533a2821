// narration.cpp - a step's facts, gathered from the trace's rows and the containers' observer.
#include "narration.h"

#include <algorithm>

#include "pixel_access.h"
#include "progress.h"
#include "scheduler.h"
#include "trace.h"

namespace {
NarrationListener currentListener() { return progressWatcher().stepTold; }

// The facts of the step under way: a new step's first fact starts them over.
StepFacts& factsOf(FillRun& run) {
    const long step = run.counts.steps - run.traceStepBase;
    StepFacts& said = run.said;
    if (said.panel != run.tracePanel || said.step != step) {
        if (!said.empty()) narrationStepEnds(run);
        said = StepFacts{};
        said.panel = run.tracePanel;
        said.step = step;
    }
    return said;
}

// The trace's depth column: the open calls, or the points waiting once this one is added.
void notePaint(const StepPaint& paint) {
    FillRun& run = fillRun();
    StepFacts& said = factsOf(run);
    said.painted.at(static_cast<std::size_t>(std::min(said.paintCount, 3))) = paint;
    said.paintCount = std::min(said.paintCount + 1, 4);
    said.nested = run.nesting.depth > 0;
    said.waiting = said.nested ? run.nesting.depth : run.observed.now + 1;
}
}  // namespace

void narrationSetListener(NarrationListener listener) {
    RunWatcher watcher = progressWatcher();
    watcher.stepTold = listener;
    progressSetWatcher(watcher);
    traceRowsWanted();
}
bool narrationWanted() { return currentListener() != nullptr; }

void narrationNotePixel(int x, int y) { notePaint(StepPaint{x, y, 0, 0, false}); }
void narrationNoteSpan(int x, int y, int top, int bottom) { notePaint(StepPaint{x, y, top, bottom, true}); }

void narrationNoteTaken(Point p) {
    FillRun& run = fillRun();
    StepFacts& said = factsOf(run);
    said.took.at(static_cast<std::size_t>(std::min(said.tookCount, 1))) = StepPaint{p.x, p.y, 0, 0, false};
    said.tookCount = std::min(said.tookCount + 1, 2);
    said.waiting = run.observed.now;
}

void narrationStepEnds(FillRun& run) {
    StepFacts said = run.said;
    run.said = StepFacts{};
    run.said.panel = said.panel;
    run.said.step = said.step;
    if (said.empty()) return;
    said.toldBefore = !replayLineIsNew(said.panel);
    if (NarrationListener to = currentListener(); to != nullptr) to(said);
}

void narrationPointMoved(Point p, bool entered) {
    if (fillRun().waiting.marking) markWaitingPoint(p, entered);
    if (!entered && narrationWanted()) narrationNoteTaken(p);
}
