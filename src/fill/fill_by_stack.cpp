// fill_by_stack.cpp - panel 3: pixel by pixel from a PointStack, the newest painted first.
#include "fills.h"
#include "lanes.h"
#include "neighbours.h"
#include "pixel_access.h"
#include "point_stack.h"
#include "progress.h"
#include "trace.h"

// The queue-driven fill with a stack in place of the queue: a pixel is painted when it is
// pushed, and each pop is one step, with its wait before it.
void fillByStack(std::int16_t x, std::int16_t y) {
    PointStack stack;
    stackInit(stack);
    Point p{x, y};
    plot(p.x, p.y);
    tracePixel(p.x, p.y, laneNodesInUse() + 1);  // the points waiting once it is in
    stackPush(p, stack);
    progressPointWaits(p.x, p.y);
    while (!stackEmpty(stack)) {
        pace(15);
        stackPop(stack, p);
        progressPointLeaves(p.x, p.y);
        // Unrolled, the four neighbours are constants off p instead of an array in memory.
#pragma GCC unroll 4
        for (const Point& n : sideNeighbours(p)) {
            if (!isFillable(n.x, n.y)) continue;
            plot(n.x, n.y);
            tracePixel(n.x, n.y, laneNodesInUse() + 1);
            stackPush(n, stack);
            progressPointWaits(n.x, n.y);
        }
    }
}
