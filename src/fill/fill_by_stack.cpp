// fill_by_stack.cpp - panel 3: pixel by pixel from a PointStack, the newest painted first.
#include "fill_calls.h"
#include "fills.h"
#include "point_stack.h"

// The queue-driven fill with a stack in place of the queue: a pixel is painted when it is
// pushed, and each pop is one step, with its wait before it.
void fillByStack(std::int16_t x, std::int16_t y) {
    PointStack stack;
    stackInit(stack);
    Point p{x, y};
    plot(p.x, p.y);
    stackPush(p, stack);
    while (!stackEmpty(stack)) {
        pace(15);
        stackPop(stack, p);
        for (const Point& n : sideNeighbours(p)) {
            if (!isFillable(n.x, n.y)) continue;
            plot(n.x, n.y);
            stackPush(n, stack);
        }
    }
}
