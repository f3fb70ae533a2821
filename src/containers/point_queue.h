// point_queue.h - a first-in, first-out container of points: a linked list of heap nodes.
//
// Who calls it: the queue-driven fill, which keeps in it the pixels painted and not yet
// expanded. One node per stored point, taken by queueAdd and released by queueRemove; no
// operation releases a whole queue, so the client empties its queue before giving it up. A point
// added waits, for the observer (container_observer.h), until it is removed.
//
// queueError is shared by all queues and written by every operation: 0 when it succeeded,
// 1 when it failed (a remove from an empty queue, an add for which no node could be had).
// Call queueInit once on a new queue before anything else. A node request that cannot be met
// ends the run with exit code 203 (node_memory.h), unless tests asked for null instead.
#pragma once

#include <cstdint>

#include "container_observer.h"
#include "point.h"

struct PointQueue {
    PointNode* head;      // the oldest node, the next to be removed; null when empty
    PointNode* tail;      // the newest node; null when empty
    std::uint16_t count;  // nodes in the queue, modulo 65536
};

extern std::uint8_t queueError;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): named program-wide

// Each operation tells the observer its caller's line (container_observer.h).
void queueInit(PointQueue& q, CallSite at = {});  // makes q empty; looks at no node it may refer to
bool queueEmpty(PointQueue q, CallSite at = {});  // whether head is null
// Refused (queueError 1) when no node could be had.
void queueAdd(Point p, PointQueue& q, CallSite at = {});
// p unchanged and queueError 1 when q is empty.
void queueRemove(PointQueue& q, Point& p, CallSite at = {});
