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

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "clock.h"
#include "console_keys.h"
#include "fill_run.h"
#include "keyboard.h"
#include "pixel_access.h"
#include "program_end.h"
#include "stacks.h"
#include "until.h"

// One turn of a lane in a race, as the run took it: the lane, the steps it had begun when the
// turn ended (it waits in the last of them) or that it ended with, and its clock then, less the
// time key reads held every lane (lanesHold), with the fraction of a microsecond it owed.
struct Turn {
    std::uint64_t ownUs = 0;
    std::uint32_t steps = 0;
    std::uint8_t lane = 0;
    std::uint8_t owedSixtyFourths = 0;
    bool ended = false;
};

// A run replayed from its start: its steps up to a moment (or to its end) are taken as in step
// mode with each key taken as pressed, so without waits or key reads, and then step mode holds
// it there. In a race a step-mode moment is a lane's turn to read its key, as in step mode. The trace's rows
// that an earlier pass of the same run wrote are not written again. A race's turns follow its
// clocks, which the keys read going forward moved (a read costs the fill that read it its 100
// ms, a speed key changes every wait after it): another pass of the same run gives the lanes
// their turns in the order the run took them, and their clocks as they were after each, and
// goes on by the clocks past the last turn kept.
struct Replay {
    bool active = false;  // steps are replayed now
    bool toEnd = false;   // up to the run's end, not to a moment
    Moment target;
    long taken = 0;                     // steps of this pass so far
    std::array<long, 5> rowsWritten{};  // trace rows of the run written so far, by panel
    std::array<long, 5> rowsMade{};     // trace rows of this pass so far, by panel
    std::array<long, 5> linesSaid{};    // the steps told in words so far (narration.h), by panel
    std::array<long, 5> linesMade{};    // ... and of this pass
    std::vector<Turn> turns;            // the race's turns so far, in the order the run took them
    bool passOfTheRun = false;          // the next schedule is another pass of the run kept in turns
};

// The speed and step mode of every lane: the schedule's policy, which keys change for all
// lanes at once (pace, paceConfigure).
struct SchedulePolicy {
    int speed = normalSpeed;
    bool stepMode = false;
    bool fractional = false;  // the speed has been other than 1
    ConsoleHook console;      // the console's keys (console_keys.h); none: the specified keys
    bool showCode = false;    // the fill's code is shown beside the screen (code_view.h)
    Replay replay;            // a pass that replays the run to a moment (replayBegin)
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

// The next run replays to `target` (or with toEnd to its end): a first pass (newRun: its trace
// rows are all new) or another pass of the same run, which writes only the rows not written yet.
void replayBegin(const Moment& target, bool toEnd, bool newRun);
// A new run of the fills, not replayed: every trace row is new again.
void replayForget();
// The replay given up where it is (End's pass at the run's end): step mode as it was.
void replayStop();
// The moment the run is at: its step waits in step mode (replayed ones too) in this pass.
long replayMoment();
// The running fill ends before the moment it was to be replayed to: step mode holds it here.
void replayFillEnds(const FillRun& run);
// The moment the running fill is held at (a step's key awaited, or a pause in its step's wait),
// as a replay's target names it: its panel and the step it takes, counted from 0 as in the
// trace; held where its fill ends, the step after its last.
Moment momentHeld();
// Whether a trace row of the running run's panel is to be written (not written by an earlier pass).
bool replayRowIsNew(int panel);
// The same for a step told in words: its line is written once in the run.
bool replayLineIsNew(int panel);

// Runs every lane to its end, or until a lane stops the schedule (laneStopSchedule): then the
// lanes' fibers are abandoned where they are, with their containers' nodes (nodesAbandon), and
// the result is false. The program's own run is current again afterwards.
bool schedulerRun(std::span<Lane> lanes, LaneStart start);
// From inside a lane: no lane takes another turn, and this one never goes on. Outside any
// schedule (a fill called directly) it does nothing and returns.
void laneStopSchedule();
// Whether plot and drawColumn tell the run-until watch of their paints (until.h), in every lane
// of the running schedule (or the program's own run).
void lanesWatchPaints(bool on);
// A fill run in `aside`'s record instead of the current one's, then the current one again; no
// lane takes a turn meanwhile (a run unseen never waits, FillRun::dry).
void runAside(FillRun& aside, void (*fill)(std::int16_t, std::int16_t), std::int16_t x, std::int16_t y);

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
