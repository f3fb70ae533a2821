// scheduler.h - every fill run is a lane, and the lanes take turns on one scheduler.
//
// Who calls it: the main sequence (schedulerRun, with a lane per panel); beneath pace, the wait
// of a step (laneWaitThenKeyPressed) and a key read that held the fills (lanesHold).
//
// Each lane runs its body in a fiber of its own (stacks.h) with its own record (FillRun),
// which the scheduler makes current for each turn. A lane's wait moves its own clock on; the
// scheduler gives the next turn to the lane whose step is due first (ties: the lower lane),
// after waiting on the real clock until then, so step k of every lane happens as long after
// its start as in a run of it alone. A wait that leaves the running lane still first due is
// waited in place, without a switch: one lane alone never switches at all.
//
// Lanes start together (a race) or one after another, each as the one before has ended (the
// demonstration's usual run). A key read that waits for a key (a pause) holds every lane. Step
// mode is a policy of the scheduler: a key is the wait, and no real time is waited. With lanes
// one after another the lane reads its key first, and "g" goes on with that step's wait; with
// lanes together the lane due next is found first, without waiting, and it reads the key.
#pragma once

#include <cstdint>
#include <span>

#include "clock.h"
#include "console_keys.h"
#include "fill_run.h"
#include "keyboard.h"
#include "pixel_access.h"
#include "program_end.h"
#include "stacks.h"

// The speed and step mode of every lane: the schedule's policy, which keys change for all
// lanes at once (pace, paceConfigure).
struct SchedulePolicy {
    int speed = normalSpeed;
    bool stepMode = false;
    bool fractional = false;  // the speed has been other than 1
    ConsoleHook console;      // the console's keys (console_keys.h); none: the specified keys
    bool showCode = false;    // the fill's code is shown beside the screen (code_view.h)
    // Small steps (pixel_access.h): what every lane's calls are told to, null while none are taken.
    void (*smallStep)(const char* operation) = nullptr;
};
SchedulePolicy& schedulePolicy();

struct Lane {
    FillRun run;
    void (*body)(Lane&) = nullptr;    // the lane's whole work, run in its fiber
    void (*onTurn)(Lane&) = nullptr;  // before each of its turns (the panel made active); may be null
    int panel = 0;                    // the panel it runs in, for its body and onTurn
    bool tracing = false;             // for its body: rows are written for it
    int fiber = -1;
    bool started = false;
    bool running = false;
};

enum class LaneStart { together, oneAfterAnother };

// Runs every lane to its end, or until a lane stops the schedule (laneStopSchedule): then the
// lanes' fibers are abandoned where they are, with their containers' nodes (nodesAbandon), and
// the result is false. The program's own run is current again afterwards.
bool schedulerRun(std::span<Lane> lanes, LaneStart start);
// From inside a lane: no lane takes another turn, and this one never goes on. Outside any
// schedule (a fill called directly) it does nothing and returns.
void laneStopSchedule();

// The running lane waits `ms` of the fill's time (pace's scaling applies), then looks at the
// keyboard: true when a key is waiting to be handled. In step mode the wait is a key instead,
// and true only when that key left step mode and another one waits.
inline bool laneWaitThenKeyPressed(unsigned ms);
// Every lane's calls (and the program's own run's) are told to `called` from now on, and the
// lanes of the next runs from their start (null: to nothing).
void lanesObserveCalls(void (*called)(const char* operation));
// A key read waited `us` for a key: every lane's clock moves on by it.
void lanesHold(std::uint64_t us);

// Beneath laneWaitThenKeyPressed, out of line: step mode, and a turn of another lane.
bool laneStepWait(FillRun& run, unsigned ms);
bool laneYieldTurn(FillRun& run, std::uint64_t us);

// The wait of laneWaitThenKeyPressed outside step mode, `us` already scaled and added to the
// lane's due time.
inline bool laneWaitScaledThenKeyPressed(FillRun& run, std::uint64_t us) {
    if (run.dueUs < run.turnEndsUs) return delayUsThenKeyPressed(us);
    return laneYieldTurn(run, us);
}

inline bool laneWaitThenKeyPressed(unsigned ms) {
    FillRun& run = fillRun();
    if (paceStepMode()) return laneStepWait(run, ms);
    const std::uint64_t us = paceScaledUs(ms);
    run.dueUs += us;
    return laneWaitScaledThenKeyPressed(run, us);
}

// The common step of pace outside step mode: the running lane's wait of `us` (scaled, added to
// its due time) when it goes on in place and nothing can happen meanwhile (delayUsQuietly).
// False when the wait is still to be made, through laneWaitScaledThenKeyPressed.
inline bool laneWaitedQuietly(const FillRun& run, std::uint64_t us) {
    return run.dueUs < run.turnEndsUs && delayUsQuietly(us);
}
