// point.h - the unit of work of every fill and container.
#pragma once

#include <cstdint>

// A pixel position relative to the active viewport: x grows to the right, y downwards.
struct Point {
    std::int16_t x;
    std::int16_t y;
};

// The heap node of both containers: one per waiting point.
struct PointNode {
    Point data;
    PointNode* next;
};
