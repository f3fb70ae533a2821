// fill_recursive.cpp - panel 1: depth first, pixel by pixel, one call per painted pixel.
//
// The nesting reaches the region's pixel count, so the bytes of one level decide how much stack
// a fill sweeps through (76 bytes a level let the compiler's inlining have its way, 32 this
// way). A level keeps only its pixel and its depth across the calls it makes: painting and
// pacing its pixel, and each look at a neighbour with the call on it, are calls of their own,
// whose registers and frames are given back before the next.
#include <cstdint>

#include "deep_stack.h"
#include "fills.h"
#include "pixel_access.h"
#include "progress.h"
#include "trace.h"

namespace {
void fillFrom(std::int16_t x, std::int16_t y, long depth);

// The call's pixel waits from its start until the call returns: the chain of open calls.
[[gnu::noinline]] void paintAndPace(std::int16_t x, std::int16_t y, long depth) {
    progressPointWaits(x, y);
    plot(x, y);
    tracePixel(x, y, depth);
    pace(15);
}

// The look at one neighbour, then the call on it if it is fillable: the last thing done here,
// so this frame is gone before the next level's begins.
[[gnu::noinline]] void visit(int x, int y, long depth) {
    const auto nx = static_cast<std::int16_t>(x), ny = static_cast<std::int16_t>(y);
    if (isFillable(nx, ny)) descend(fillFrom, nx, ny, depth);
}

[[gnu::noinline]] void fillFrom(std::int16_t x, std::int16_t y, long depth) {
    paintAndPace(x, y, depth);
    visit(x - 1, y, depth + 1);
    visit(x, y - 1, depth + 1);
    visit(x + 1, y, depth + 1);
    visit(x, y + 1, depth + 1);
    progressPointLeaves(x, y);
}
}  // namespace

void fillRecursive(std::int16_t x, std::int16_t y) { runRecursiveFill("fillRecursive", fillFrom, x, y); }
