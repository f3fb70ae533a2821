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
// that its frame holds little more than that register and the return address.
struct Level {
    std::uint64_t bits;
    std::int16_t x() const { return static_cast<std::int16_t>(bits >> 16); }
    std::int16_t y() const { return static_cast<std::int16_t>(bits); }
    long depth() const { return static_cast<long>(bits >> 32); }
};

Level levelOf(std::int16_t x, std::int16_t y, long depth) {
    return {static_cast<std::uint64_t>(depth) << 32 | std::uint64_t{static_cast<std::uint16_t>(x)} << 16 |
            static_cast<std::uint16_t>(y)};
}

// The call's pixel waits from its start until the call returns: the chain of open calls.
inline void paintAndPace(Level at) {
    progressPointWaits(at.x(), at.y());
    plot(at.x(), at.y());
    tracePixel(at.x(), at.y(), at.depth());
    pace(15);
}

// The call on a fillable neighbour: the last thing done here, so this frame is gone before the
// next level's begins.
[[gnu::noinline]] void enter(Level at, int dx, int dy) {
    descend(fillFrom, static_cast<std::int16_t>(at.x() + dx), static_cast<std::int16_t>(at.y() + dy), at.depth() + 1);
}

// The look at one neighbour is made in the level itself: it needs no register kept across a call.
inline void visit(Level at, int dx, int dy) {
    if (isFillable(static_cast<std::int16_t>(at.x() + dx), static_cast<std::int16_t>(at.y() + dy))) enter(at, dx, dy);
}

// Tells the compiler that the level's register may have changed, so that nothing worked out from
// it before (a neighbour's address, say) is kept in a register of its own across the next call.
inline void keepOnlyTheLevel(Level& at) { asm volatile("" : "+r"(at.bits)); }

[[gnu::noinline]] void fillFrom(std::int16_t x, std::int16_t y, long depth) {
    Level at = levelOf(x, y, depth);
    paintAndPace(at);
    keepOnlyTheLevel(at);
    visit(at, -1, 0);
    keepOnlyTheLevel(at);
    visit(at, 0, -1);
    keepOnlyTheLevel(at);
    visit(at, 1, 0);
    keepOnlyTheLevel(at);
    visit(at, 0, 1);
    progressPointLeaves(at.x(), at.y());
}
}  // namespace

void fillRecursive(std::int16_t x, std::int16_t y) { runRecursiveFill("fillRecursive", fillFrom, x, y); }
