// neighbours.h - the side neighbours of a pixel, in the order every pixel fill tests them.
#pragma once

#include <array>
#include <cstdint>

#include "point.h"

// Left, up, right, down; never diagonally.
inline std::array<Point, 4> sideNeighbours(Point p) {
    auto at = [](int x, int y) { return Point{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}; };
    return {at(p.x - 1, p.y), at(p.x, p.y - 1), at(p.x + 1, p.y), at(p.x, p.y + 1)};
}
