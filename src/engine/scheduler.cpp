// scheduler.cpp - the lanes' turns, in the order of their clocks.
//
// The scheduler waits the difference between the next lane's due time and the time of the last
// step taken, so the back end's waits form one schedule (the window's absolute deadlines) as
// the waits of a single fill do. A lane is resumed with the due time up to which it may go on
// in place (turnEndsUs): the earliest due time of the other running lanes, one later for a
// lane after it, which loses a tie.
#include "scheduler.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "code_view.h"
#include "deep_stack.h"
#include "node_memory.h"
#include "pixel_access.h"
#include "predict.h"
#include "until.h"

struct Schedule {
    std::span<Lane> lanes;
    LaneStart start = LaneStart::together;
    std::uint64_t nowUs = 0;    // the due time of the step taken last
    bool stopped = false;       // a lane stopped it (laneStopSchedule)
    std::uint64_t startUs = 0;  // the clock as the lanes began
    std::uint64_t heldUs = 0;   // what key reads held every lane so far (lanesHold)
    // A race's pass of a run whose turns are kept (Replay::turns): the turn it is at, while it
    // follows them.
    bool follows = false;
    std::size_t turnAt = 0;
};

namespace {
constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();
// Room for a fill's own frames, a present through the window system and the program's end;
// the recursive fills nest on stacks of their own taken inside the fiber (deep_stack.h).
constexpr std::size_t laneStackBytes = stackSegmentBytes;

// The program's own run, where a fill runs outside any lane, the policy of every lane, and the
// code pane's state between waits (it follows one run of whichever lanes run).
struct Scheduler {
    FillRun programsOwn;
    SchedulePolicy policy;
    CodeBoard code;
    UntilWatch until;
    PredictWatch predict;
    bool heldAtEnd = false;  // step mode holds the run where a fill ends (replayFillEnds)
};
Scheduler scheduler;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): the one schedule
}  // namespace

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the one current run
FillRun* currentRun = &scheduler.programsOwn;

namespace {
// The run whose record the containers' observer is.
void makeCurrent(FillRun& run) {
    currentRun = &run;
    containerObserver = &run.observed;
    refreshPlainSteps(run);
}
// The program's own run is the current one from the start.
[[maybe_unused]] const bool programRunInstalled = (makeCurrent(scheduler.programsOwn), true);

void enterLane(void* arg) {
    Lane& lane = *static_cast<Lane*>(arg);
    lane.body(lane);
}

// The due time up to which the lane goes on in place. While the turns kept are followed, every
// wait ends the turn: the scheduler gives the next one as they say.
std::uint64_t turnEnd(const FillRun& run) {
    if (!run.schedule) return never;
    if (run.schedule->follows) return 0;
    std::uint64_t end = never;
    const std::span<Lane> lanes = run.schedule->lanes;
    for (std::size_t i = 0; i < lanes.size(); ++i)
        if (lanes[i].running && static_cast<int>(i) != run.lane)
            end = std::min(end, lanes[i].run.dueUs + (static_cast<int>(i) > run.lane ? 1 : 0));
    return end;
}

// The running lane whose step is due first; the lower lane on a tie. Null when none runs.
Lane* firstDue(Schedule& s) {
    Lane* next = nullptr;
    for (Lane& lane : s.lanes)
        if (lane.running && (!next || lane.run.dueUs < next->run.dueUs)) next = &lane;
    return next;
}

// With lanes one after another, the next one that has not started, which starts now. Its clock
// goes on from the one before: the fraction of a microsecond that lane's waits owe too.
Lane* nextToStart(Schedule& s) {
    if (s.start != LaneStart::oneAfterAnother) return nullptr;
    const FillRun* before = &scheduler.programsOwn;
    for (Lane& lane : s.lanes) {
        if (lane.started) {
            before = &lane.run;
            continue;
        }
        lane.started = lane.running = true;
        lane.run.dueUs = s.nowUs = clockUs();
        lane.run.owedSixtyFourths = before->owedSixtyFourths;
        return &lane;
    }
    return nullptr;
}

void waitForTurn(Schedule& s, Lane& lane) {
    const std::uint64_t wait = lane.run.dueUs - std::min(lane.run.dueUs, s.nowUs);
    if (scheduler.policy.replay.active) {
        // A replayed step takes no time: the clocks move as paced, the real one not at all.
    } else if (paceStepMode()) {
        // A key is the wait: no time is waited. The clocks keep their differences, so after "g"
        // the lanes go on paced from where they were.
        delayUs(0);  // the screen is shown before the step's key is awaited
    } else {
        delayUs(wait);
    }
    s.nowUs = lane.run.dueUs;
}

void takeTurn(Schedule& s, Lane& lane) {
    waitForTurn(s, lane);
    if (lane.onTurn) lane.onTurn(lane);
    lane.run.turnEndsUs = turnEnd(lane.run);
    makeCurrent(lane.run);
    lane.running = fiberResume(lane.fiber);
    makeCurrent(scheduler.programsOwn);
}

std::uint64_t ownClock(const Schedule& s, const FillRun& run) { return run.dueUs - s.startUs - s.heldUs; }

// A race's turn as it ended, kept for the run's next passes.
void keepTurn(const Schedule& s, const Lane& lane) {
    const FillRun& run = lane.run;
    scheduler.policy.replay.turns.push_back(Turn{ownClock(s, run), static_cast<std::uint32_t>(run.counts.steps),
                                                 static_cast<std::uint8_t>(run.lane),
                                                 static_cast<std::uint8_t>(run.owedSixtyFourths), !lane.running});
}

// Whether the lane is where the kept turn left it: ended with it, or waiting in its last step.
bool turnDone(const Turn& turn, const Lane& lane) {
    return !lane.running || (!turn.ended && lane.run.counts.steps >= static_cast<long>(turn.steps));
}

// The kept turn `s.turnAt`: its lane takes turns (each a step, as every wait ends the turn)
// until it stands where the turn left it, and its clock is as it was then. A turn that took no
// step (a key read's wait) only sets the clock. Past the last one kept, the clocks lead again.
void followTurn(Schedule& s) {
    const std::vector<Turn>& turns = scheduler.policy.replay.turns;
    const Turn& turn = turns[s.turnAt];
    if (turn.lane >= s.lanes.size()) {  // kept by another choice of lanes: the clocks lead
        s.follows = false;
        return;
    }
    Lane& lane = s.lanes[turn.lane];
    if (!turnDone(turn, lane)) takeTurn(s, lane);
    if (s.stopped || !turnDone(turn, lane)) return;
    if (lane.running) {
        lane.run.dueUs = s.startUs + s.heldUs + turn.ownUs;
        lane.run.owedSixtyFourths = turn.owedSixtyFourths;
    }
    s.follows = ++s.turnAt < turns.size();
}

}  // namespace

// Another lane is due first: the scheduler waits until this one's turn comes again.
bool laneYieldTurn(FillRun& run, std::uint64_t us) {
    if (!run.schedule) return delayUsThenKeyPressed(us);
    run.schedule->nowUs = run.dueUs - us;
    fiberYield();
    return keyPressed();
}

namespace {
bool replaySkipsKey(const FillRun& run);
}  // namespace

// Step mode. One lane alone reads the step's key first, and "g" goes on with this step's wait.
// Lanes together: the lane that steps next is found first (the scheduler skips the wait), then
// it reads its key, even if another lane's "g" has left step mode meanwhile.
// Out of line, like the key reads it leads to: the common wait in pace keeps a small frame.
[[gnu::noinline]] bool laneStepWait(FillRun& run, unsigned ms) {
    if (!run.schedule || run.schedule->start == LaneStart::oneAfterAnother) {
        if (replaySkipsKey(run)) return false;
        paceShowStep();
        if (!paceReadStepKey()) return false;
        const std::uint64_t us = paceScaledUs(ms);
        run.dueUs += us;
        return delayUsThenKeyPressed(us);
    }
    const std::uint64_t us = paceScaledUs(ms);
    run.dueUs += us;
    run.schedule->nowUs = run.dueUs - us;
    fiberYield();
    if (replaySkipsKey(run)) return false;
    paceShowStep();
    return paceReadStepKey() && keyPressed();
}

SchedulePolicy& schedulePolicy() { return scheduler.policy; }

void replayBegin(const Moment& target, bool toEnd, bool newRun) {
    Replay& r = scheduler.policy.replay;
    r.active = true;
    r.toEnd = toEnd;
    r.target = target;
    r.taken = 0;
    r.rowsMade = {};
    r.linesMade = {};
    r.passOfTheRun = !newRun;
    if (newRun) r.rowsWritten = r.linesSaid = {};
    scheduler.heldAtEnd = false;  // a key there may have ended the run before
}

void replayForget() {
    scheduler.policy.replay = Replay{};
    scheduler.heldAtEnd = false;
}

namespace {
// The replay has reached its moment: step mode holds the run there, the console told.
void holdInStepMode() {
    scheduler.policy.replay.active = false;
    paceSetStepMode(true);
    if (const ConsoleHook& hook = scheduler.policy.console; hook.stateChanged)
        hook.stateChanged(hook.owner, ConsoleState::stepping);
}

// The step the run takes now, counted from 0 in its panel.
long stepTaken(const FillRun& run) { return run.counts.steps - run.atStart.steps - 1; }

bool reached(const Replay& r, const FillRun& run) {
    if (r.toEnd) return false;
    if (r.target.panel == 0) return r.taken >= r.target.taken;
    return run.panel == r.target.panel && stepTaken(run) >= r.target.step;
}

// A step's key in step mode, or in a replay the key taken as pressed (true) up to its moment.
bool replaySkipsKey(const FillRun& run) {
    Replay& r = scheduler.policy.replay;
    ++r.taken;
    if (!r.active) return false;
    if (!reached(r, run)) return true;
    holdInStepMode();
    return false;
}
}  // namespace

void replayStop() { scheduler.policy.replay.active = false; }
long replayMoment() { return scheduler.policy.replay.taken; }

void replayFillEnds(const FillRun& run) {
    const Replay& r = scheduler.policy.replay;
    if (!r.active || r.toEnd || r.target.panel != run.panel) return;
    holdInStepMode();
    scheduler.heldAtEnd = true;
    paceReadStepKey();
    scheduler.heldAtEnd = false;
}

Moment momentHeld() {
    const FillRun& run = fillRun();
    return Moment{run.panel, stepTaken(run) + (scheduler.heldAtEnd ? 1 : 0), 0};
}

bool replayLineIsNew(int panel) {
    Replay& r = scheduler.policy.replay;
    const auto i = static_cast<std::size_t>(panel);
    if (++r.linesMade.at(i) <= r.linesSaid.at(i)) return false;
    r.linesSaid.at(i) = r.linesMade.at(i);
    return true;
}

bool replayRowIsNew(int panel) {
    Replay& r = scheduler.policy.replay;
    const auto i = static_cast<std::size_t>(panel);
    if (++r.rowsMade.at(i) <= r.rowsWritten.at(i)) return false;
    r.rowsWritten.at(i) = r.rowsMade.at(i);
    return true;
}

CodeBoard& codeBoard() { return scheduler.code; }

FillRun& programRun() { return scheduler.programsOwn; }

UntilWatch& untilWatch() { return scheduler.until; }

PredictWatch& predictWatch() { return scheduler.predict; }

void lanesWatchPaints(bool on) {
    FillRun& run = fillRun();
    run.watchPaints = on;
    refreshPlainSteps(run);  // the other lanes' flags as each is made current
    if (!run.schedule) return;
    for (Lane& lane : run.schedule->lanes) lane.run.watchPaints = on;
}

void runAside(FillRun& aside, void (*fill)(std::int16_t, std::int16_t), std::int16_t x, std::int16_t y) {
    FillRun& current = fillRun();
    makeCurrent(aside);
    fill(x, y);
    makeCurrent(current);
}

void laneStopSchedule() {
    Schedule* s = fillRun().schedule;
    if (!s) return;
    s->stopped = true;
    for (;;) fiberYield();  // the scheduler abandons this fiber: it is never resumed
}

namespace {
// A stopped schedule's fills are abandoned in the middle: their stacks go back, and so do the
// nodes their containers held, since no fill is left to release them.
void abandonLanes(std::span<Lane> lanes) {
    for (Lane& lane : lanes) fiberAbandon(lane.fiber);
    nodesAbandon();
}
}  // namespace

bool schedulerRun(std::span<Lane> lanes, LaneStart start) {
    Schedule s{lanes, start, clockUs(), false};
    s.startUs = s.nowUs;
    Replay& replay = scheduler.policy.replay;
    const bool again = std::exchange(replay.passOfTheRun, false);
    if (start == LaneStart::together) {
        if (!again) replay.turns.clear();
        s.follows = again && !replay.turns.empty();
    }
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        Lane& lane = lanes[i];
        lane.run.schedule = &s;
        lane.run.lane = static_cast<int>(i);
        lane.run.observed.called = scheduler.policy.smallStep;
        lane.fiber = fiberStart(laneStackBytes, enterLane, &lane);
        if (lane.fiber < 0) runtimeError(exitOutOfMemory, "schedulerRun");
        if (start == LaneStart::together) {
            lane.started = lane.running = true;
            lane.run.dueUs = s.nowUs;
        }
    }
    for (;;) {
        if (s.follows) {
            followTurn(s);
            if (s.stopped) break;
            continue;
        }
        Lane* next = firstDue(s);
        if (!next) next = nextToStart(s);
        if (!next) break;
        takeTurn(s, *next);
        if (start == LaneStart::together) keepTurn(s, *next);
        if (s.stopped) break;
    }
    if (s.stopped) abandonLanes(lanes);
    for (Lane& lane : lanes) lane.run.schedule = nullptr;
    return !s.stopped;
}

void lanesObserveCalls(void (*called)(const char* operation)) {
    scheduler.policy.smallStep = called;
    scheduler.programsOwn.observed.called = called;
    FillRun& run = fillRun();
    run.observed.called = called;
    refreshPlainSteps(run);
    if (run.schedule)
        for (Lane& lane : run.schedule->lanes) lane.run.observed.called = called;
}

void lanesHold(std::uint64_t us) {
    FillRun& run = fillRun();
    if (!run.schedule) {
        run.dueUs += us;
        return;
    }
    run.schedule->nowUs += us;
    run.schedule->heldUs += us;
    for (Lane& lane : run.schedule->lanes) lane.run.dueUs += us;
    run.turnEndsUs = turnEnd(run);
}
