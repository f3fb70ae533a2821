// deep_stack.cpp - the recursive fills' nesting rule and their stacks, asked of the platform.
#include "deep_stack.h"

#include <algorithm>

#include "graph.h"

Nesting nesting;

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

struct Level {
    RecursiveFill fill;
    std::int16_t x, y;
    long depth;
};

// The first level on a new stack: its room is asked for once. It is measured one frame below
// this one, so the end found here is a little above the true one, on the safe side.
void enterLevel(void* arg) {
    const Level& level = *static_cast<const Level*>(arg);
    const std::size_t room = stackRoomLeft();
    const std::uintptr_t here = FESTO_HERE();
    nesting.topAt = here;
    nesting.baseAt = here - std::min<std::uintptr_t>(room, here);
    nesting.floorAt = nesting.baseAt + stackReserveBytes + deepLevelBytes;
    descend(level.fill, level.x, level.y, level.depth);
}

// A stack for the levels from `depth` on: as much as the deepest nesting still allowed needs,
// but no more than one segment.
std::size_t stackFor(long depth) {
    const auto levels = static_cast<std::size_t>(std::max(1L, nesting.limit - depth + 1));
    const std::size_t most = (stackSegmentBytes - stackReserveBytes) / deepLevelBytes;
    return std::min(levels, most) * deepLevelBytes + stackReserveBytes;
}

// Runs the level on a stack of `bytes`; the current stack's addresses are put back when it
// returns.
void runLevel(const Level& level, std::size_t bytes) {
    const Nesting outer = nesting;
    Level call = level;
    if (!runOnStack(bytes, enterLevel, &call)) runtimeError(exitOutOfMemory, nesting.name);
    nesting.topAt = outer.topAt;
    nesting.baseAt = outer.baseAt;
    nesting.floorAt = outer.floorAt;
}

}  // namespace

void runRecursiveFill(const char* name, RecursiveFill fill, std::int16_t x, std::int16_t y) {
    nesting = Nesting{};
    nesting.limit = enclosedRegionBound() + 1;
    nesting.name = name;
    runLevel(Level{fill, x, y, 1}, stackFor(1));
}

void nestingTooDeep() { runtimeError(exitTooDeep, nesting.name); }

void descendOnNewStack(RecursiveFill fill, std::int16_t x, std::int16_t y, long depth, std::size_t room) {
    const std::size_t used = (nesting.topAt - nesting.baseAt) - std::min(room, nesting.topAt - nesting.baseAt);
    nesting.below += used;
    runLevel(Level{fill, x, y, depth}, stackFor(depth));
    nesting.below -= used;
}

std::size_t deepStackUsed() { return nesting.peak; }
