// fill_recursive.cpp - panel 1: depth first, pixel by pixel, one call per painted pixel.
//
// The nesting reaches the region's pixel count, so the bytes of one level decide how much stack
// a fill sweeps through (76 bytes a level let the compiler's inlining have its way, 32 this
// way). A level keeps only its pixel and its depth, packed in one register, across the calls it
// makes; the looks at its neighbours are made in the level itself, and the call on a fillable
// one goes through a function of its own, whose frame is given back before the next level's
// begins.
#include <cstdint>

#include "deep_stack.h"
#include "fills.h"
#include "pixel_access.h"
#include "progress.h"
#include "trace.h"

namespace {
void fillFrom(std::int16_t x, std::int16_t y, long depth);

// A level's pixel and depth in one register: the one value a level keeps across its calls, so
// that its frame holds little more than that register and the return address. A plain integer,
// not a record: the sanitizers' builds give a record passed around by value a slot in memory.
using Level = std::uint64_t;

Level levelOf(std::int16_t x, std::int16_t y, long depth) {
    return static_cast<std::uint64_t>(depth) << 32 | std::uint64_t{static_cast<std::uint16_t>(x)} << 16 |
           static_cast<std::uint16_t>(y);
}
std::int16_t xOf(Level at) { return static_cast<std::int16_t>(at >> 16); }
std::int16_t yOf(Level at) { return static_cast<std::int16_t>(at); }
long depthOf(Level at) { return static_cast<long>(at >> 32); }

// The call's pixel waits from its start until the call returns: the chain of open calls.
inline void paintAndPace(Level at) {
    progressPointWaits(xOf(at), yOf(at));
    plot(xOf(at), yOf(at));
    tracePixel(xOf(at), yOf(at), depthOf(at));
    pace(15);
}

// The call on a fillable neighbour: the last thing done here, so this frame is gone before the
// next level's begins.
[[gnu::noinline]] void enter(Level at, int dx, int dy) {
    descend(fillFrom, static_cast<std::int16_t>(xOf(at) + dx), static_cast<std::int16_t>(yOf(at) + dy),
            depthOf(at) + 1);
}

// The look at one neighbour is made in the level itself: it needs no register kept across a call.
inline void visit(Level at, int dx, int dy) {
    if (isFillable(static_cast<std::int16_t>(xOf(at) + dx), static_cast<std::int16_t>(yOf(at) + dy))) enter(at, dx, dy);
}

// Tells the compiler that the level's register may have changed, so that nothing worked out from
// it before (a neighbour's address, say) is kept in a register of its own across the next call.
inline Level keepOnlyTheLevel(Level at) {
    asm volatile("" : "+r"(at));
    return at;
}

[[gnu::noinline]] void fillFrom(std::int16_t x, std::int16_t y, long depth) {
    Level at = levelOf(x, y, depth);
    paintAndPace(at);
    at = keepOnlyTheLevel(at);
    visit(at, -1, 0);
    at = keepOnlyTheLevel(at);
    visit(at, 0, -1);
    at = keepOnlyTheLevel(at);
    visit(at, 1, 0);
    at = keepOnlyTheLevel(at);
    visit(at, 0, 1);
    progressPointLeaves(xOf(at), yOf(at));
}
}  // namespace

void fillRecursive(std::int16_t x, std::int16_t y) { runRecursiveFill("fillRecursive", fillFrom, x, y); }
