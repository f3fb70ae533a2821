// lanes.h - the fills' own state, one lane per panel, while the four fills race.
//
// Who calls it: the race's scheduler (src/app), which runs each fill in a fiber of its own and
// gives the lanes their turns in the order of their clocks; pace, whose waits in a race move
// the lane's clock on and yield instead of waiting; the container fills (laneNodesInUse).
//
// A fill's state outside its own frames lives in program-wide records that assume one fill at
// a time: pixelCounts, the recursive fills' nesting, the progress record's waiting points and
// current panel, the trace's panel and step base, pace's carried fraction of a microsecond,
// the count of nodes in use. laneEnter makes a lane's copies the live ones for its turn and
// laneLeave keeps them, so each fill sees only its own counts, exactly as when it runs alone.
// Outside a race every operation here leaves those records alone and laneWait is not called.
//
// Times are clockUs() readings. The race's time so far (lanesNowUs) is the due time of the
// lane that stepped last; a pause moves every clock on by its length (lanesHold), and step
// mode, where a key is the wait, takes the skipped wait off every lane (lanesSkip).
#pragma once

#include <cstdint>

constexpr int laneCount = 4;  // lanes 1 to 4, one per panel

// A race begins now: every lane's clock at clockUs(), its counts those of now.
void lanesBegin();
// The race is over: pixelCounts holds the sum of all lanes' counts, the live records are left
// as the last fill left them, with no panel current.
void lanesEnd();
bool lanesRacing();

// Lane `number` (1 to 4) takes its turn: its records become the live ones and the race's time
// is its due time. laneLeave keeps them until its next turn.
void laneEnter(int number);
void laneLeave();
// The lane whose turn it is (0 between turns and outside a race).
int laneRunning();

// When the lane's next step is due, and the race's time so far.
std::uint64_t laneDueUs(int number);
std::uint64_t lanesNowUs();

// The running lane waits us: its clock moves on and it yields to the scheduler.
void laneWait(std::uint64_t us);
// The whole race was held us (a key read that waited for a key): every clock moves on.
void lanesHold(std::uint64_t us);
// The next step's wait of us is not waited (step mode): every lane's clock moves back by it.
void lanesSkip(std::uint64_t us);

// Nodes that the running fill holds in its container: nodesInUse() less the other lanes'.
long laneNodesInUse();
