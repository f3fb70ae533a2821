// box.cpp - the BoxSet's joining of boxes.
#include "box.h"

#include <cstddef>

namespace {

bool near(const PixelBox& a, const PixelBox& b) {
    return a.x1 - boxSetGap <= b.x2 && b.x1 - boxSetGap <= a.x2 && a.y1 - boxSetGap <= b.y2 && b.y1 - boxSetGap <= a.y2;
}

long long area(const PixelBox& box) { return (box.x2 - box.x1 + 1LL) * (box.y2 - box.y1 + 1LL); }

// What joining a and b adds to the pixels they cover apart (an overlap counted twice: an
// estimate, for choosing which two to join).
long long joinCost(const PixelBox& a, const PixelBox& b) {
    PixelBox joint = a;
    boxAdd(joint, b);
    return area(joint) - area(a) - area(b);
}

PixelBox& at(BoxSet& set, int i) { return set.boxes[static_cast<std::size_t>(i)]; }

// The set is full and `more` is near none of its boxes: the cheapest two of them all become
// one. Returns the index of the box that is to take `more` in (or holds it already).
int makeRoom(BoxSet& set, const PixelBox& more) {
    int bestI = 0, bestJ = 1;
    long long best = -1;
    for (int i = 0; i <= set.count; ++i)
        for (int j = i + 1; j <= set.count; ++j) {
            const PixelBox& a = i < set.count ? at(set, i) : more;
            const PixelBox& b = j < set.count ? at(set, j) : more;
            if (const long long cost = joinCost(a, b); best < 0 || cost < best) best = cost, bestI = i, bestJ = j;
        }
    if (bestJ == set.count) return bestI;  // `more` and a box of the set
    boxAdd(at(set, bestI), at(set, bestJ));
    at(set, bestJ) = more;
    return bestJ;
}

}  // namespace

void boxAdd(BoxSet& set, const PixelBox& more) {
    if (more.empty()) return;
    int into = -1;
    for (int i = 0; i < set.count && into < 0; ++i)
        if (near(at(set, i), more)) into = i;
    if (into < 0 && set.count < boxSetMost) {
        at(set, set.count++) = more;
        return;
    }
    if (into < 0) into = makeRoom(set, more);
    boxAdd(at(set, into), more);
    // The grown box may now come near others: each joins it, and the search starts again.
    for (int j = 0; j < set.count; ++j) {
        if (j == into || !near(at(set, into), at(set, j))) continue;
        boxAdd(at(set, into), at(set, j));
        const int last = set.count - 1;
        at(set, j) = at(set, last);  // j's place takes the last box
        if (into == last) into = j;
        --set.count;
        j = -1;
    }
}
