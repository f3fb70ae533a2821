// fill_recursive.cpp - panel 1: depth first, pixel by pixel, one call per painted pixel.
#include "fill_calls.h"
#include "fills.h"

namespace {
void fillFrom(int x, int y) {
    plot(x, y);
    pace(15);
    forEachSideNeighbour(x, y, [](int nx, int ny) {
        if (isFillable(nx, ny)) descend<fillFrom>(nx, ny);
    });
}
}  // namespace

void fillRecursive(std::int16_t x, std::int16_t y) { runRecursiveFill("fillRecursive", fillFrom, x, y); }
