// fill_by_queue.cpp - panel 2: breadth first, pixel by pixel, from a PointQueue.
#include "fills.h"
#include "lanes.h"
#include "neighbours.h"
#include "pixel_access.h"
#include "point_queue.h"
#include "progress.h"
#include "trace.h"

// A pixel is painted when it enters the queue, so it is never entered twice; each removal is
// one step, with its wait before it.
void fillByQueue(std::int16_t x, std::int16_t y) {
    PointQueue queue;
    queueInit(queue);
    Point p{x, y};
    plot(p.x, p.y);
    tracePixel(p.x, p.y, laneNodesInUse() + 1);  // the points waiting once it is in
    queueAdd(p, queue);
    progressPointWaits(p.x, p.y);
    while (!queueEmpty(queue)) {
        pace(15);
        queueRemove(queue, p);
        progressPointLeaves(p.x, p.y);
        // Unrolled, the four neighbours are constants off p instead of an array in memory.
#pragma GCC unroll 4
        for (const Point& n : sideNeighbours(p)) {
            if (!isFillable(n.x, n.y)) continue;
            plot(n.x, n.y);
            tracePixel(n.x, n.y, laneNodesInUse() + 1);
            queueAdd(n, queue);
            progressPointWaits(n.x, n.y);
        }
    }
}
