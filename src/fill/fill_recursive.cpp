// fill_recursive.cpp - panel 1: depth first, pixel by pixel, one call per painted pixel.
#include "deep_stack.h"
#include "fills.h"
#include "pixel_access.h"
#include "trace.h"

namespace {
void fillFrom(int x, int y) {
    plot(x, y);
    tracePixel(x, y);
    pace(15);
    if (isFillable(x - 1, y)) descend<fillFrom>(x - 1, y);
    if (isFillable(x, y - 1)) descend<fillFrom>(x, y - 1);
    if (isFillable(x + 1, y)) descend<fillFrom>(x + 1, y);
    if (isFillable(x, y + 1)) descend<fillFrom>(x, y + 1);
}
}  // namespace

void fillRecursive(std::int16_t x, std::int16_t y) { runRecursiveFill("fillRecursive", fillFrom, x, y); }
