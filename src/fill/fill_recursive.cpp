// fill_recursive.cpp - panel 1: depth first, pixel by pixel, one call per painted pixel.
#include "deep_stack.h"
#include "fills.h"
#include "pixel_access.h"
#include "point.h"
#include "runtime.h"
#include "trace.h"

namespace {
// An enclosed region has no more pixels than this, and each level paints one of them; going
// deeper means the region is not enclosed, and the fill would never end.
long depthLimit = 0;

void fillFrom(std::int16_t x, std::int16_t y, long depth) {
    if (depth > depthLimit) runtimeError(202, "fillRecursive");
    plot(x, y);
    tracePixel(x, y, depth);
    pace(15);
    if (isFillable(x - 1, y)) fillFrom(x - 1, y, depth + 1);
    if (isFillable(x, y - 1)) fillFrom(x, y - 1, depth + 1);
    if (isFillable(x + 1, y)) fillFrom(x + 1, y, depth + 1);
    if (isFillable(x, y + 1)) fillFrom(x, y + 1, depth + 1);
}

void fillFromSeed(void* seed) {
    const Point& p = *static_cast<const Point*>(seed);
    fillFrom(p.x, p.y, 1);
}
}  // namespace

void fillRecursive(std::int16_t x, std::int16_t y) {
    depthLimit = enclosedRegionBound() + 1;
    Point seed{x, y};
    runOnDeepStack(static_cast<std::size_t>(depthLimit) * deepLevelBytes, "fillRecursive",
                   fillFromSeed, &seed);
}
