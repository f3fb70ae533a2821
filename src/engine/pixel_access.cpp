// pixel_access.cpp - plot, isFillable, drawColumn and pace over the graphics surface.
#include "pixel_access.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "clock.h"
#include "code_view.h"
#include "console_keys.h"
#include "deep_stack.h"
#include "graph.h"
#include "keyboard.h"
#include "pointer.h"
#include "predict.h"
#include "progress.h"
#include "scheduler.h"
#include "trace.h"
#include "until.h"
#include "viewer.h"

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): named program-wide
std::uint16_t fillColour = 0;
std::int16_t lineThickness = 0;
std::int16_t paceDelay = 0;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

namespace {

int bandHalfWidth() { return lineThickness / 2; }
}  // namespace

namespace {
void openCallWaits(FillRun& run, const OpenMark& mark) {
    if (++run.observed.now > run.observed.peak) run.observed.peak = run.observed.now;
    if (run.waiting.marking) markOpenCall(mark);
}
}  // namespace

namespace {
// The step's paint, kept for step mode's mark; a fifth one takes the last place.
void notePaint(FillRun& run, const OpenMark& mark) {
    run.stepPaints[static_cast<std::size_t>(std::min(run.stepPaintCount, 3))] = mark;
    if (run.stepPaintCount < 4) ++run.stepPaintCount;
}
}  // namespace

namespace {
// A plotted pixel's marks, out of line: the viewer keeps marks only in a window or a recording,
// and without them plot builds no mark at all.
[[gnu::noinline]] void notePaintedPixel(FillRun& run, int x, int y) { notePaint(run, OpenMark{x, y, x, y, false}); }
[[gnu::noinline]] void markOpenPixel(int x, int y) { markOpenCall(OpenMark{x, y, x, y, false}); }
}  // namespace

namespace {
void plotPixel(FillRun& run, int x, int y) {
    ++run.counts.plots;
    putpixel(x, y, fillColour);
    if (run.waiting.marking) notePaintedPixel(run, x, y);
    if (run.watchPaints) untilPainted(run, x, y, x, y, false);
    if (run.nesting.depth > 0) {
        // openCallWaits, with the pixel's mark built only when it is kept.
        if (++run.observed.now > run.observed.peak) run.observed.peak = run.observed.now;
        if (run.waiting.marking) markOpenPixel(x, y);
    }
    tracePixel(x, y);
}
}  // namespace

namespace {
// plot and isFillable with their hooks: a small step before the call, then the call with the
// marks and the watch. Out of line and cold, so that the fills' loops and frames hold nothing of
// them.
[[gnu::noinline, gnu::cold]] void plotHooked(FillRun& run, int x, int y) {
    if (run.observed.called) run.observed.called("plot");
    plotPixel(run, x, y);
}

[[gnu::noinline, gnu::cold]] bool fillableHooked(FillRun& run, int x, int y) {
    if (run.observed.called) run.observed.called("isFillable");
    ++run.counts.reads;
    return getpixel(x, y) != static_cast<unsigned>(fillColour);
}
}  // namespace

// plot and isFillable: one flag (callsHooked) stands for every hook but the nesting's count and
// the trace. isFillable is inlined into the fills at link time (GCC's link-time inliner honours
// always_inline across translation units, which the attribute's warning does not know of); plot
// stays a call, with the screen's write inlined into it, so that the loop over a pixel's
// neighbours is small enough to be unrolled. Neither is cloned per call line
// (container_observer.h).
[[gnu::noinline, FESTO_NO_CLONE]] void plot(int x, int y, CallSite at) {
    FillRun& run = fillRun();
    run.observed.callLine = at.line;
    if (run.callsHooked) [[unlikely]]
        return plotHooked(run, x, y);
    ++run.counts.plots;
    putpixel(x, y, fillColour);
    // A recursive fill's plotted pixel waits until its call returns (deep_stack.h).
    if (run.nesting.depth > 0 && ++run.observed.now > run.observed.peak) run.observed.peak = run.observed.now;
    tracePixel(x, y);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
[[gnu::always_inline, FESTO_NO_CLONE]] bool isFillable(int x, int y, CallSite at) {
    FillRun& run = fillRun();
    run.observed.callLine = at.line;
    if (run.callsHooked) [[unlikely]]
        return fillableHooked(run, x, y);
    ++run.counts.reads;
    return getpixel(x, y) != static_cast<unsigned>(fillColour);
}
#pragma GCC diagnostic pop

// Out of line, like pace: the line's registers stay out of the span level's frame.
[[gnu::noinline]] void drawColumn(int x1, int y1, int x2, int y2, CallSite at) {
    FillRun& run = fillRun();
    run.observed.callLine = at.line;
    if (run.observed.called) run.observed.called("drawColumn");
    ++run.counts.spans;
    run.counts.bandPixels += static_cast<long long>(y2 - y1 + 1) * lineThickness;
    if (run.watchPaints) untilPainted(run, x1, y1, x2, y2, true);  // before the band covers its walls
    line(x1, y1, x2, y2);
    const OpenMark band{x1 - bandHalfWidth(), y1, x2 + bandHalfWidth(), y2, true};
    if (run.waiting.marking) notePaint(run, band);
    if (run.nesting.depth > 0) openCallWaits(run, band);
    traceSpan(x1, run.scanStartY, y1, y2);
}

// Out of line: the loop's registers stay out of the frame of every level of the span fill.
// isFillable row by row, its call line and count kept once for the whole scan: nothing stores
// in the loop, so the screen's measures are read once rather than on every row. Flattened: the
// read is made here, and getpixel stays inlined into the other fills' isFillable.
[[gnu::noinline, gnu::flatten]] void scanColumn(int direction, int x, int y, int& edge, CallSite at) {
    FillRun& run = fillRun();
    run.scanStartY = y;
    run.observed.callLine = at.line;
    if (run.observed.called) run.observed.called("scanColumn");
    const auto colour = static_cast<unsigned>(fillColour);
    long reads = 1;
    int last = y;
    while (getpixel(x, last + direction) != colour) last += direction, ++reads;
    run.counts.reads += reads;
    edge = last;
}

void markWaitingPoint(Point p, bool on) { viewMarkWaiting(p.x, p.y, fillRun().waiting.colour, on); }

void markOpenCall(const OpenMark& mark) {
    FillRun& run = fillRun();
    run.openMarks.push_back(mark);
    if (mark.band) viewMarkWaitingBand(mark.x1, mark.y1, mark.x2, mark.y2, run.waiting.colour, true);
    else viewMarkWaiting(mark.x1, mark.y1, run.waiting.colour, true);
}

void unmarkOpenCall() {
    FillRun& run = fillRun();
    if (run.openMarks.empty()) return;
    const OpenMark mark = run.openMarks.back();
    run.openMarks.pop_back();
    if (mark.band) viewMarkWaitingBand(mark.x1, mark.y1, mark.x2, mark.y2, run.waiting.colour, false);
    else viewMarkWaiting(mark.x1, mark.y1, run.waiting.colour, false);
}

namespace {
void tellSpeed(const char* factor) {
    if (const RunWatcher& watcher = progressWatcher(); watcher.speedChanged)
        watcher.speedChanged(factor, schedulePolicy().stepMode);
}

void tellViewer() { tellSpeed(paceSpeedName(schedulePolicy().speed)); }

void setSpeed(int speed) {
    schedulePolicy().speed = speed;
    if (speed != normalSpeed) schedulePolicy().fractional = true;
    refreshPlainSteps(fillRun());
    tellViewer();
}

// A key read that finds no key waiting holds the fill until one comes, and every lane's clock
// moves on by the time it took.
std::uint8_t readKeyHolding() {
    if (predictKeyWaiting()) return predictTakeKey();
    const std::uint64_t before = clockUs();
    progressHoldBegins(before);
    const std::uint8_t key = readKey();
    const std::uint64_t after = clockUs();
    progressHoldEnds(after);
    lanesHold(after - before);
    return key;
}

// The speed that "+" or "-" leads to (the speed now for any other key).
int speedAfter(std::uint8_t key) {
    const int speed = schedulePolicy().speed;
    if (key == plusKey && speed < maxSpeed) return speed + 1;
    if (key == minusKey && speed > slowestSpeed) return speed - 1;
    return speed;
}

// The strip shows a key's new speed as soon as the key is read: the speed itself changes after
// the key's wait, which is paced at the speed the key found.
void showSpeedAhead(std::uint8_t key) {
    const int next = speedAfter(key);
    if (next != schedulePolicy().speed) tellSpeed(paceSpeedName(next));
}

// "+" and "-" nudge paceDelay as they always did, and change the speed.
void actOnKey(std::uint8_t key) {
    if (key == plusKey) {
        if (paceDelay > 1) --paceDelay;
        if (schedulePolicy().speed < maxSpeed) setSpeed(schedulePolicy().speed + 1);
    }
    if (key == minusKey) {
        paceDelay = static_cast<std::int16_t>(paceDelay + 1);
        if (schedulePolicy().speed > slowestSpeed) setSpeed(schedulePolicy().speed - 1);
    }
}

// The specified keys: every key read costs its wait; a space holds the fill until the next key
// that is not one. One code a read: a key without a character ends the wait with its first.
int readSpecifiedKey() { return readKeyHolding(); }
ConsoleMove actOnSpecifiedKey(ConsoleState /*state*/, int key) {
    progressPaused(key == spaceKey);
    showSpeedAhead(static_cast<std::uint8_t>(key));
    return key == spaceKey ? ConsoleMove{ConsoleState::paused, false} : ConsoleMove{ConsoleState::running, true};
}
void afterSpecifiedKey(int key) { actOnKey(static_cast<std::uint8_t>(key)); }
constexpr KeyRules specifiedKeys{readSpecifiedKey, actOnSpecifiedKey, afterSpecifiedKey};

[[gnu::noinline]] void readKeysWaiting() {
    if (paceConsole()) return consoleKeysWaiting();
    paceReadKeys(specifiedKeys, ConsoleState::running);
}
}  // namespace

void paceKeysWaiting() { readKeysWaiting(); }
bool paceKeyPressed() { return predictKeyWaiting() || keyPressed(); }

ConsoleState paceReadKeys(const KeyRules& rules, ConsoleState state) {
    const bool keysCostTime = state == ConsoleState::running;
    for (;;) {
        // With no key waiting, this read holds the fill until the next key press: the pause.
        const int key = rules.read();
        const ConsoleMove move = rules.act(state, key);
        if (keysCostTime && move.state != ConsoleState::stepping) paceKeyReadWait();
        if (rules.afterWait) rules.afterWait(key);
        if (move.ends) return move.state;
        state = move.state;
    }
}

bool paceKeyReadWait() {
    FillRun& run = fillRun();
    if (paceStepMode()) return laneStepWait(run, paceKeyReadMs);
    const std::uint64_t us = paceScaledUs(paceKeyReadMs);
    run.dueUs += us;
    progressKeyReadHeld(run, us);
    return laneWaitScaledThenKeyPressed(run, us);
}

std::uint64_t paceScaledUs(unsigned ms) {
    // Never another speed since paceConfigure: factor 1, whole microseconds, nothing owed.
    if (!schedulePolicy().fractional) return std::uint64_t{ms} * 1000;
    if (schedulePolicy().speed == maxSpeed) return 0;
    // The scaled waits are counted in 1/64 microsecond, the smallest part that 64x leaves of a
    // whole microsecond: ms * 1000 us * 64 / 2^speed, with speed from -3 to 6, is a shift left
    // by 6 - speed.
    std::uint64_t& owed = fillRun().owedSixtyFourths;
    owed += std::uint64_t{ms} * 1000 << (6 - schedulePolicy().speed);
    const std::uint64_t us = owed >> 6;
    owed &= 63;
    return us;
}

bool paceStepClicked() {
    // Only a click made while the step waits counts: one from before, while the fills ran (the
    // window keeps them while nobody reads them), is not meant for this step.
    PointerEvent stale;
    while (pointerEvent(stale)) {}
    // The wait for the key or the click holds the fills, as a key read's does.
    const std::uint64_t before = clockUs();
    progressHoldBegins(before);
    bool clicked = false;
    while (!clicked && !paceKeyPressed()) {
        waitForInput();
        PointerEvent event;
        while (pointerEvent(event))
            if (!clicked && event.action == PointerAction::press && event.button == 1 && event.x >= 0 && event.y >= 0 &&
                event.x <= getmaxx() && event.y <= getmaxy()) {
                untilClicked(event.x, event.y);
                clicked = true;
            }
    }
    const std::uint64_t after = clockUs();
    progressHoldEnds(after);
    lanesHold(after - before);
    return clicked;
}

bool paceReadStepKey() {
    if (paceConsole()) return consoleStepKey();
    if (paceStepClicked()) {
        paceSetStepMode(false);  // as "g" leaves it, until the pixel is painted
        return true;
    }
    const std::uint8_t key = readKeyHolding();
    if (key == extendedKeyPrefix) {
        if (paceKeyPressed()) readKeyHolding();
        return false;
    }
    if (key != stepModeExitKey && key != std::uint8_t{'G'}) return false;
    schedulePolicy().stepMode = false;
    refreshPlainSteps(fillRun());
    viewClearStep();
    tellViewer();
    return true;
}

void paceShowStep() {
    FillRun& run = fillRun();
    if (!run.waiting.marking) return;
    viewClearStep();
    for (int i = 0; i < run.stepPaintCount; ++i) {
        const OpenMark& m = run.stepPaints[static_cast<std::size_t>(i)];
        viewMarkStep(m.x1, m.y1, m.x2, m.y2);
    }
}

namespace {
// A step whose wait is to be made through the back end or a turn of another lane, or in step
// mode: timed from the clock around it. `us` is the wait, scaled and added to the due time
// already (unused in step mode).
[[gnu::noinline]] void paceWaiting(FillRun& run, unsigned ms, std::uint64_t us) {
    progressStepBegins(run, clockUs());
    const bool stepping = paceStepMode();
    const StepStart start = stepping ? progressStepModeBegins(run) : StepStart{};
    const bool keyWaiting = stepping ? laneStepWait(run, ms) : laneWaitScaledThenKeyPressed(run, us);
    if (keyWaiting) readKeysWaiting();
    run.stepPaintCount = 0;
    progressStepEnds(run, clockUs());
    if (stepping) progressStepModeEnds(run, ms, start);
}
}  // namespace

// pace's every step but the plain quiet one (fill_calls.h). A step without step mode, a key or
// anything else that can happen during its wait is still a few loads and stores on a virtual
// clock: the clock moves by exactly the wait, which is the step's paced time. Out of line, so
// that a recursive level's frame holds none of its registers.
[[gnu::noinline]] void paceStep(std::uint16_t ms, SourcePlace at) {
    FillRun& run = fillRun();
    ++run.counts.steps;
    run.waitPlace = at;  // the code pane reads it at progressCountStep, when shown
    noteLevelFrame(run.nesting, reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
    // Every call sets paceDelay anew, so "+" and "-" have no lasting effect on paceDelay.
    paceDelay = static_cast<std::int16_t>(ms);
    if (run.dry) return;  // a run unseen (until.h): no wait, no key, no count shown
    if (run.timer.everyStep) progressCountStep();
    if (untilWatch().armed) untilAtWait(run);
    if (predictWatch().on) predictAtWait(run);
    if (paceStepMode()) return paceWaiting(run, ms, 0);
    const std::uint64_t us = paceScaledUs(ms);
    run.dueUs += us;
    if (laneWaitedQuietly(run, us)) {
        run.timer.pacedUs += us;
        run.stepPaintCount = 0;
        return;
    }
    paceWaiting(run, ms, us);
}

std::uint8_t paceReadKeyHolding() { return readKeyHolding(); }

void pacePauseHere() {
    if (paceConsole()) return consolePauseHere();
    // The space's pause, as if one had just been read: keys until one that is not a space.
    progressPaused(true);
    std::uint8_t key = 0;
    do {
        key = readKeyHolding();
        progressPaused(key == spaceKey);
        showSpeedAhead(key);
        laneWaitThenKeyPressed(paceKeyReadMs);
        actOnKey(key);
    } while (key == spaceKey);
}

void paceEnterStepMode() {
    if (paceConsole()) return consoleEnterStepping();
    paceSetStepMode(true);
}
void paceSpeedKey(std::uint8_t key) { actOnKey(key); }
void paceSetStepMode(bool on) {
    schedulePolicy().stepMode = on;
    refreshPlainSteps(fillRun());
    if (!on) {
        viewClearStep();
        paceSetSmallSteps(false);
    }
    tellViewer();
}

namespace {
// A small step: the fill is held before the call `operation`, its line lit, until a key goes on.
// The keys are the console's, as in step mode: a read that holds every lane, at no cost.
[[gnu::noinline, gnu::cold]] void smallStep(const char* operation) {
    FillRun& run = fillRun();
    const CodeBoard& board = codeBoard();
    if (board.run != nullptr && board.run != &run) return;
    if (!codeViewKnowsFile(run)) return;
    run.heldAt = operation;
    if (codeViewShown()) codeViewAtWait(run);
    delayUs(0);  // the screen and the pane are shown before the key is awaited
    consoleKeys(ConsoleState::stepping);
    run.heldAt = nullptr;
}
}  // namespace

void paceSetSmallSteps(bool on) {
    if (on != paceSmallSteps()) lanesObserveCalls(on ? smallStep : nullptr);
}
bool paceSmallSteps() { return schedulePolicy().smallStep != nullptr; }

void paceConfigure(int speed, bool stepMode) {
    const ConsoleHook console = schedulePolicy().console;
    const bool showCode = schedulePolicy().showCode;     // the view's choice, not the pace's
    Replay replay = std::move(schedulePolicy().replay);  // the run's, not the pace's
    schedulePolicy() = SchedulePolicy{};
    schedulePolicy().replay = std::move(replay);
    schedulePolicy().console = console;
    schedulePolicy().stepMode = stepMode;
    schedulePolicy().showCode = showCode;
    fillRun().owedSixtyFourths = 0;
    lanesObserveCalls(nullptr);
    setSpeed(speed);
}

void refreshPlainSteps(FillRun& run) {
    // A run unseen takes no wait at all, and a run-until watch and the questions look at every wait.
    run.timer.plain = !run.timer.everyStep && !schedulePolicy().stepMode && !schedulePolicy().fractional && !run.dry &&
                      !untilWatch().armed && !predictWatch().on;
    run.callsHooked = run.observed.called != nullptr || run.watchPaints || run.waiting.marking;
}

int paceSpeed() { return schedulePolicy().speed; }
// A replay is step mode whose keys are taken as pressed until its moment.
bool paceStepMode() { return schedulePolicy().stepMode || schedulePolicy().replay.active; }
bool paceClockFractional() { return schedulePolicy().fractional; }

const char* paceSpeedName(int speed) {
    static constexpr const char* names[] = {"1/8", "1/4", "1/2", "1", "2", "4", "8", "16", "32", "64", "max"};
    if (speed < slowestSpeed || speed > maxSpeed) return "?";
    return names[speed - slowestSpeed];
}

bool paceSpeedFromText(const std::string& text, int& speed) {
    for (int s = slowestSpeed; s <= maxSpeed; ++s)
        if (text == paceSpeedName(s)) return speed = s, true;
    // A decimal factor: digits with one point, equal to one of the powers of two.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
    double factor = 0;
#if defined(__EMSCRIPTEN__)
    // The page's C++ library has no floating-point from_chars; its locale is always "C".
    char* end = nullptr;
    factor = std::strtod(text.c_str(), &end);
    if (end != text.data() + text.size()) return false;
#else
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), factor);
    if (error != std::errc{} || end != text.data() + text.size()) return false;
#endif
    for (int s = slowestSpeed; s <= fastestSpeed; ++s)
        if (factor == std::ldexp(1.0, s)) return speed = s, true;
    return false;
}
