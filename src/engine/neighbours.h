// neighbours.h - the side neighbours of a pixel, in the order every pixel fill tests them.
#pragma once

#include <cstdint>

#include "point.h"

// The four side neighbours of a pixel, as a range that makes each point as it is reached: a
// loop over it needs no array of points in memory, which the compiler would build with vector
// stores and read back point by point.
class SideNeighbours {
public:
    class Iterator {
    public:
        Iterator(Point centre, int side) : centre_(centre), side_(side) {}
        // Left, up, right, down; never diagonally.
        Point operator*() const {
            const int dx = side_ == 0 ? -1 : side_ == 2 ? 1 : 0;
            const int dy = side_ == 1 ? -1 : side_ == 3 ? 1 : 0;
            return Point{static_cast<std::int16_t>(centre_.x + dx), static_cast<std::int16_t>(centre_.y + dy)};
        }
        Iterator& operator++() {
            ++side_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return side_ != other.side_; }

    private:
        Point centre_;
        int side_;
    };

    explicit SideNeighbours(Point centre) : centre_(centre) {}
    Iterator begin() const { return {centre_, 0}; }
    Iterator end() const { return {centre_, 4}; }

private:
    Point centre_;
};

inline SideNeighbours sideNeighbours(Point p) { return SideNeighbours(p); }
