// predict.cpp - the questions at a fill's waits, their answers, and the fill's order they are
// checked against.
//
// The cursor moves a pixel a press: it starts where the fill's last step was (its last paint, or
// the last point taken out, which was the last true answer; the fill's start at first), next to
// the answer more often than not.
#include "predict.h"

#include <algorithm>
#include <utility>

#include "clock.h"
#include "graph.h"
#include "keyboard.h"
#include "pixel_access.h"
#include "pointer.h"
#include "progress.h"
#include "scheduler.h"
#include "trace.h"
#include "viewer.h"

namespace {
constexpr int cursorColour = 11, rightColour = 10, wrongColour = 12, truthColour = 15;

PredictWatch::Panel& panelOf(const FillRun& run) {
    return predictWatch().panels.at(static_cast<std::size_t>(run.panel));
}

// The fill's paints from the screen it began on: run unseen, in a record of its own, without
// waits, trace rows or marks, with the screen as it is now put back afterwards.
void foretell(PredictWatch::Panel& p) {
    p.foretold = true;
    p.paints.clear();
    if (!p.fill || p.start.pixels.empty()) return;
    const ViewportPixels now = viewportPixels();
    putBack(p.start);
    FillRun unseen;
    unseen.dry = true;
    unseen.watchPaints = true;
    unseen.foretelling = &p.paints;
    const int trace = std::exchange(traceOutput, -1);
    runAside(unseen, p.fill, p.seedX, p.seedY);
    traceOutput = trace;
    putBack(now);
}

void showCursor(const PredictWatch::Panel& p) {
    viewClearRings();
    viewMarkRing(p.cursorX, p.cursorY, p.cursorX, p.cursorY, cursorColour);
}

// The view's box of the true answer: a column question shows its span's band.
void ringTruth(const PredictTruth& t, int colour) { viewMarkRing(t.x1, t.y1, t.x2, t.y2, colour); }

void moveCursor(PredictWatch::Panel& p, int dx, int dy) {
    ViewPortType view{};
    getviewsettings(view);
    p.cursorX = std::clamp(p.cursorX + dx, 0, view.right - view.left);
    p.cursorY = std::clamp(p.cursorY + dy, 0, view.bottom - view.top);
    showCursor(p);
}

// A left press inside the active viewport, in its coordinates; a move there moves the cursor.
bool clickedAt(PredictWatch::Panel& p, int& x, int& y) {
    ViewPortType view{};
    getviewsettings(view);
    PointerEvent event;
    bool clicked = false;
    while (!clicked && pointerEvent(event)) {
        if (event.x < view.left || event.y < view.top || event.x > view.right || event.y > view.bottom) continue;
        if (event.action == PointerAction::move) {
            p.cursorX = event.x - view.left, p.cursorY = event.y - view.top;
            showCursor(p);
        } else if (event.action == PointerAction::press && event.button == 1) {
            x = event.x - view.left, y = event.y - view.top;
            clicked = true;
        }
    }
    return clicked;
}

enum class Reply { answered, passed };

// The key read keeps its meaning at the wait: a character, or a key without one and its second code.
void handBack(std::uint8_t key) {
    PredictWatch& w = predictWatch();
    w.handedBack = {key, 0};
    w.handedCount = 1;
}
void handBackExtended(std::uint8_t code) {
    PredictWatch& w = predictWatch();
    w.handedBack = {extendedKeyPrefix, code};
    w.handedCount = 2;
}
bool isArrow(std::uint8_t code) { return code == leftKey || code == rightKey || code == upKey || code == downKey; }

// Keys and clicks until the question is answered or passed; `x`, `y` the answer.
Reply awaitAnswer(PredictWatch::Panel& p, int& x, int& y) {
    PointerEvent stale;
    while (pointerEvent(stale)) {}  // a click from before the question is not its answer
    for (;;) {
        if (!keyPressed()) waitForInput();
        if (clickedAt(p, x, y)) return Reply::answered;
        if (!keyPressed()) continue;
        const std::uint8_t key = readKey();
        if (key == enterKey) {
            x = p.cursorX, y = p.cursorY;
            return Reply::answered;
        }
        if (key != extendedKeyPrefix) return handBack(key), Reply::passed;
        const std::uint8_t code = keyPressed() ? readKey() : 0;
        if (code == leftKey) moveCursor(p, -1, 0);
        else if (code == rightKey) moveCursor(p, 1, 0);
        else if (code == upKey) moveCursor(p, 0, -1);
        else if (code == downKey) moveCursor(p, 0, 1);
        else return handBackExtended(code), Reply::passed;
    }
}

// After the answer, outside step mode: a key or a click goes on. Enter, a space, an arrow and a
// click are taken; another key keeps its meaning at the wait.
void awaitGoOn() {
    PointerEvent event;
    for (;;) {
        if (keyPressed()) {
            const std::uint8_t key = readKey();
            if (key == extendedKeyPrefix) {
                const std::uint8_t code = keyPressed() ? readKey() : 0;
                if (!isArrow(code)) handBackExtended(code);
            } else if (key != enterKey && key != spaceKey) {
                handBack(key);
            }
            return;
        }
        while (pointerEvent(event))
            if (event.action == PointerAction::press) return;
        waitForInput();
    }
}

void clearRings() {
    PredictWatch& w = predictWatch();
    if (!std::exchange(w.ringsShown, false)) return;
    viewClearRings();
}

// The question, its answer and its verdict: every lane held meanwhile, as a pause holds them.
void ask(FillRun& run, const PredictTruth& truth) {
    PredictWatch& w = predictWatch();
    PredictWatch::Panel& p = panelOf(run);
    const bool cursorWas = viewCursorShown();
    viewShowCursor(true);
    progressStepBegins(run, clockUs());
    const std::uint64_t before = clockUs();
    progressHoldBegins(before);
    showCursor(p);
    if (w.hooks.asking) w.hooks.asking(run.panel, truth);
    int x = 0, y = 0;
    const Reply reply = awaitAnswer(p, x, y);
    viewClearRings();
    if (reply == Reply::answered) {
        const bool right = truth.holds(x, y);
        PredictScore& score = w.scores.at(static_cast<std::size_t>(run.panel));
        ++score.asked;
        if (right) ++score.right;
        if (!right) ringTruth(truth, truthColour);
        viewMarkRing(x, y, x, y, right ? rightColour : wrongColour);
        w.ringsShown = true;
        if (w.hooks.answered) w.hooks.answered(run.panel, right);
        if (!paceStepMode()) {
            awaitGoOn();
            clearRings();
        }
    }
    p.cursorX = truth.x1 + (truth.x2 - truth.x1) / 2, p.cursorY = truth.y1;
    const std::uint64_t after = clockUs();
    progressHoldEnds(after);
    lanesHold(after - before);
    progressStepEnds(run, clockUs());
    viewShowCursor(cursorWas);
    if (w.hooks.closed) w.hooks.closed();
}
}  // namespace

void predictSet(bool on, long every) {
    PredictWatch& w = predictWatch();
    const bool was = w.on;
    w.on = on;
    if (every >= 1) w.every = every;
    if (on) w.used = true;
    if (!on) clearRings();
    refreshPlainSteps(fillRun());
    if (was != on && w.hooks.changed) w.hooks.changed();
}

void predictToggle() { predictSet(!predictWatch().on, 0); }

void predictSetHooks(const PredictHooks& hooks) { predictWatch().hooks = hooks; }

void predictBeginRun() {
    PredictWatch& w = predictWatch();
    w.scores = {};
    w.used = w.on;
    if (w.hooks.changed) w.hooks.changed();
}

void predictPanelBegins(int panel, void (*fill)(std::int16_t, std::int16_t), std::int16_t seedX, std::int16_t seedY) {
    PredictWatch::Panel& p = predictWatch().panels.at(static_cast<std::size_t>(panel));
    p.fill = fill;
    p.seedX = seedX, p.seedY = seedY;
    p.stepsBefore = fillRun().counts.steps;
    p.cursorX = seedX, p.cursorY = seedY;
    p.foretold = false;
    p.paints.clear();
    p.keepsStart = predictWatch().on || paceConsole();
    p.start = p.keepsStart ? viewportPixels() : ViewportPixels{};
}

void predictFillEnds() { clearRings(); }

PredictScore predictScore(int panel) { return predictWatch().scores.at(static_cast<std::size_t>(panel)); }

bool predictAsked() { return predictWatch().used; }

bool predictNext(FillRun& run, long step, PredictTruth& truth) {
    if (run.nesting.depth > 0) {
        PredictWatch::Panel& p = panelOf(run);
        if (!p.foretold) foretell(p);
        const auto at = std::lower_bound(p.paints.begin(), p.paints.end(), step,
                                         [](const ForetoldPaint& paint, long s) { return paint.step < s; });
        if (at == p.paints.end() || at->step != step) return false;
        truth = PredictTruth{at->span ? PredictKind::column : PredictKind::pixel, at->x1, at->y1, at->x2, at->y2};
        // The cursor begins on the step just taken: where the student looks.
        if (at != p.paints.begin()) {
            const ForetoldPaint& last = *(at - 1);
            p.cursorX = last.x1 + (last.x2 - last.x1) / 2, p.cursorY = last.y1 + (last.y2 - last.y1) / 2;
        }
        return true;
    }
    PointNode* const* held = run.observed.held;
    if (held == nullptr || *held == nullptr) return false;
    const Point next = (*held)->data;
    truth = PredictTruth{PredictKind::point, next.x, next.y, next.x, next.y};
    return true;
}

void predictAtWait(FillRun& run) {
    clearRings();
    PredictWatch& w = predictWatch();
    if (run.dry || run.panel < 0 || run.panel > 4 || schedulePolicy().replay.active) return;
    const long step = run.counts.steps - panelOf(run).stepsBefore;
    if (step % w.every != 0) return;
    PredictTruth truth;
    if (!predictNext(run, step, truth)) return;
    ask(run, truth);
    // A key handed back is read as a key at this wait is: in step mode by the step's own wait.
    if (!predictKeyWaiting() || paceStepMode()) return;
    progressStepBegins(run, clockUs());
    paceKeysWaiting();
    progressStepEnds(run, clockUs());
}

std::uint8_t predictTakeKey() {
    PredictWatch& w = predictWatch();
    const std::uint8_t key = w.handedBack[0];
    w.handedBack[0] = w.handedBack[1];
    --w.handedCount;
    return key;
}
