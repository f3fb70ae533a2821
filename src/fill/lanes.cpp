// lanes.cpp - each lane's copies of the fills' program-wide records, swapped in for its turn.
//
// pixelCounts is swapped whole: every lane counts on from the value at the race's start, so
// the differences that the progress record and the trace take (counts now less counts as the
// panel began) count that lane's calls alone. At the end the lanes' shares are added up.
#include "lanes.h"

#include <algorithm>
#include <array>

#include "clock.h"
#include "deep_stack.h"
#include "node_memory.h"
#include "pixel_access.h"
#include "progress.h"
#include "stacks.h"
#include "trace.h"

namespace {
struct Lane {
    std::uint64_t dueUs = 0;
    PixelCounts counts;
    Nesting nesting;
    std::uint64_t paceCarry = 0;
    long nodesAtLeave = 0;  // nodesInUse() as its last turn ended
    long othersNodes = 0;   // nodes that the other lanes held at that moment, and hold since
};

struct Race {
    bool on = false;
    int running = 0;
    std::uint64_t nowUs = 0;
    PixelCounts atStart;
    std::array<Lane, laneCount + 1> lanes{};  // by lane number; 0 unused
};
Race race;

Lane& lane(int number) { return race.lanes.at(static_cast<std::size_t>(number)); }

PixelCounts plus(PixelCounts a, const PixelCounts& b, const PixelCounts& less) {
    a.plots += b.plots - less.plots;
    a.fillableTests += b.fillableTests - less.fillableTests;
    a.columns += b.columns - less.columns;
    a.paces += b.paces - less.paces;
    return a;
}
}  // namespace

void lanesBegin() {
    race = Race{};
    race.on = true;
    race.nowUs = clockUs();
    race.atStart = pixelCounts;
    for (int i = 1; i <= laneCount; ++i) {
        Lane& l = lane(i);
        l.dueUs = race.nowUs;
        l.counts = pixelCounts;
        l.nesting = nesting;
        l.nodesAtLeave = nodesInUse();
        l.othersNodes = nodesInUse();
    }
}

void lanesEnd() {
    progressResumePanel(0);
    PixelCounts total = race.atStart;
    for (int i = 1; i <= laneCount; ++i) total = plus(total, lane(i).counts, race.atStart);
    pixelCounts = total;
    race.on = false;
    race.running = 0;
}

bool lanesRacing() { return race.on; }

void laneEnter(int number) {
    // First, while the counts are still those of the lane that stepped last.
    progressResumePanel(number);
    traceResumePanel(number);
    Lane& l = lane(number);
    race.running = number;
    race.nowUs = l.dueUs;
    pixelCounts = l.counts;
    nesting = l.nesting;
    paceSetCarry(l.paceCarry);
    l.othersNodes += nodesInUse() - l.nodesAtLeave;
}

void laneLeave() {
    Lane& l = lane(race.running);
    l.counts = pixelCounts;
    l.nesting = nesting;
    l.paceCarry = paceCarry();
    l.nodesAtLeave = nodesInUse();
    race.running = 0;
}

int laneRunning() { return race.running; }

std::uint64_t laneDueUs(int number) { return lane(number).dueUs; }
std::uint64_t lanesNowUs() { return race.nowUs; }

void laneWait(std::uint64_t us) {
    lane(race.running).dueUs += us;
    fiberYield();
}

void lanesHold(std::uint64_t us) {
    race.nowUs += us;
    for (int i = 1; i <= laneCount; ++i) lane(i).dueUs += us;
}

void lanesSkip(std::uint64_t us) {
    for (int i = 1; i <= laneCount; ++i) lane(i).dueUs -= std::min(us, lane(i).dueUs);
}

long laneNodesInUse() { return race.on ? nodesInUse() - lane(race.running).othersNodes : nodesInUse(); }
