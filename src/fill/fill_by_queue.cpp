// fill_by_queue.cpp - panel 2: breadth first, pixel by pixel, from a PointQueue.
#include "fill_calls.h"
#include "fills.h"
#include "point_queue.h"

// A pixel is painted when it enters the queue, so it is never entered twice; each removal is
// one step, with its wait before it.
void fillByQueue(std::int16_t x, std::int16_t y) {
    PointQueue queue;
    queueInit(queue);
    Point p{x, y};
    plot(p.x, p.y);
    queueAdd(p, queue);
    while (!queueEmpty(queue)) {
        pace(15);
        queueRemove(queue, p);
        for (const Point& n : sideNeighbours(p)) {
            if (!isFillable(n.x, n.y)) continue;
            plot(n.x, n.y);
            queueAdd(n, queue);
        }
    }
}
