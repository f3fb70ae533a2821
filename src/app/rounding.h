// rounding.h - how the demonstration turns real values into pixel coordinates.
//
// Seeds, the figure's centre, radii and mouth lines all go to the nearest integer, an exact
// half to the even neighbour (22.5 gives 22, 153.5 gives 154). std::nearbyint does exactly
// that under the default rounding mode, which this program never changes.
#pragma once

#include <cmath>
#include <cstdint>

inline std::int16_t roundHalfEven(long double value) { return static_cast<std::int16_t>(std::nearbyint(value)); }
