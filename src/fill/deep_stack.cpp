// deep_stack.cpp - the recursive fills' nesting rule and their stacks, asked of the platform.
#include "deep_stack.h"

#include <algorithm>

#include "graph.h"

long enclosedRegionBound() {
    ViewPortType view{};
    getviewsettings(view);
    int left = 0, top = 0, right = getmaxx(), bottom = getmaxy();
    if (view.clip != 0) {
        left = std::max(left, view.left);
        top = std::max(top, view.top);
        right = std::min(right, view.right);
        bottom = std::min(bottom, view.bottom);
    }
    if (right < left || bottom < top) return 0;
    return static_cast<long>(right - left + 1) * static_cast<long>(bottom - top + 1);
}

namespace {

// A level to enter on a new stack.
struct Entry {
    RecursiveFill level;
    std::int16_t x, y;
};

// The first level on a new stack: its room is asked for once. It is measured one frame below
// this one, so the end found here is a little above the true one, on the safe side.
void enterLevel(void* arg) {
    const Entry& entry = *static_cast<const Entry*>(arg);
    const std::size_t room = stackRoomLeft();
    const std::uintptr_t here = FESTO_HERE();
    Nesting& n = fillRun().nesting;
    n.topAt = here;
    n.baseAt = here - std::min<std::uintptr_t>(room, here);
    n.floorAt = n.baseAt + stackReserveBytes + deepLevelBytes;
    entry.level(entry.x, entry.y);
}

// A stack for the levels from the current depth on: as much as the deepest nesting still
// allowed needs, but no more than one segment.
std::size_t stackFor(const Nesting& n) {
    const auto levels = static_cast<std::size_t>(std::max(1L, n.limit - n.depth + 1));
    const std::size_t most = (stackSegmentBytes - stackReserveBytes) / deepLevelBytes;
    return std::min(levels, most) * deepLevelBytes + stackReserveBytes;
}

// Runs the level on a stack of its own; the current stack's addresses are put back when it
// returns.
void runLevel(const Entry& entry) {
    const Nesting outer = fillRun().nesting;
    Entry call = entry;
    if (!runOnStack(stackFor(outer), enterLevel, &call)) runtimeError(exitOutOfMemory, outer.name);
    Nesting& n = fillRun().nesting;
    n.topAt = outer.topAt;
    n.baseAt = outer.baseAt;
    n.floorAt = outer.floorAt;
}
}  // namespace

void runRecursiveFill(const char* name, RecursiveFill level, std::int16_t x, std::int16_t y) {
    Nesting& n = fillRun().nesting;
    n = Nesting{};
    n.limit = enclosedRegionBound() + 1;
    n.name = name;
    n.depth = 1;
    n.peakDepth = 1;
    runLevel(Entry{level, x, y});
    openCallReturns();
}

void nestingTooDeep() { runtimeError(exitTooDeep, fillRun().nesting.name); }

void descendOnNewStack(RecursiveFill level, std::int16_t x, std::int16_t y, std::size_t room) {
    Nesting& n = fillRun().nesting;
    const std::size_t used = (n.topAt - n.baseAt) - std::min(room, n.topAt - n.baseAt);
    n.below += used;
    runLevel(Entry{level, x, y});
    fillRun().nesting.below -= used;
}

std::size_t deepStackUsed() { return fillRun().nesting.peak; }

double deepStackBytesPerLevel() {
    const Nesting& n = fillRun().nesting;
    return n.peakDepth > 1 ? static_cast<double>(n.peak) / static_cast<double>(n.peakDepth - 1) : 0.0;
}
