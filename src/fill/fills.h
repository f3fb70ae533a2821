// fills.h - the four boundary fills, each animated through pace().
//
// Each fills the 4-connected region around the seed (x, y), viewport coordinates, bounded by
// pixels in fillColour; the caller guarantees that the region is enclosed inside the active
// viewport. The seed is painted without being tested.
#pragma once

#include <cstdint>

void fillRecursive(std::int16_t x, std::int16_t y);  // depth first, pixel by pixel
void fillByQueue(std::int16_t x, std::int16_t y);    // breadth first, from a PointQueue
void fillByStack(std::int16_t x, std::int16_t y);    // newest first, from a PointStack
void fillSpans(std::int16_t x, std::int16_t y);      // recursive, vertical spans lineThickness wide
