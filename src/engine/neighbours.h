// neighbours.h - the side neighbours of a pixel, in the order every pixel fill tests them: the
// one place that order is written (sideSteps), which the queue's and the stack's loops
// (sideNeighbours) and the recursive fill's calls (forEachSideNeighbour) all take.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "point.h"

// Left, up, right, down; never diagonally.
struct SideStep {
    int dx, dy;
};
inline constexpr std::array<SideStep, 4> sideSteps{{{-1, 0}, {0, -1}, {1, 0}, {0, 1}}};

// The four side neighbours of a pixel, as a range that makes each point as it is reached: a
// loop over it needs no array of points in memory, which the compiler would build with vector
// stores and read back point by point.
class SideNeighbours {
public:
    class Iterator {
    public:
        Iterator(Point centre, std::size_t side) : centre_(centre), side_(side) {}
        Point operator*() const {
            const SideStep step =
                sideSteps[side_];  // NOLINT(cppcoreguidelines-pro-bounds-constant-array-index): side_ < 4
            return Point{static_cast<std::int16_t>(centre_.x + step.dx),
                         static_cast<std::int16_t>(centre_.y + step.dy)};
        }
        Iterator& operator++() {
            ++side_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return side_ != other.side_; }

    private:
        Point centre_;
        std::size_t side_;
    };

    explicit SideNeighbours(Point centre) : centre_(centre) {}
    Iterator begin() const { return {centre_, 0}; }
    Iterator end() const { return {centre_, sideSteps.size()}; }

private:
    Point centre_;
};

inline SideNeighbours sideNeighbours(Point p) { return SideNeighbours(p); }

// visit(x, y) for each side neighbour of (x, y), in the same order, written out one call after
// another: a recursive level then keeps nothing across its calls but (x, y), and its frame stays
// as small as four calls written by hand.
template <class Visit>
[[gnu::always_inline]] inline void forEachSideNeighbour(int x, int y, Visit visit) {
    [&]<std::size_t... side>(std::index_sequence<side...>) {
        (visit(x + std::get<side>(sideSteps).dx, y + std::get<side>(sideSteps).dy), ...);
    }
    (std::make_index_sequence<sideSteps.size()>{});
}
