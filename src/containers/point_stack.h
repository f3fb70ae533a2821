// point_stack.h - a last-in, first-out container of points: a linked list of heap nodes.
//
// Who calls it: the stack-driven fill, which keeps in it the pixels painted and not yet
// expanded. One node per stored point, taken by stackPush and released by stackPop; no
// operation releases a whole stack, so the client empties its stack before giving it up. A point
// pushed waits, for the observer (container_observer.h), until it is popped.
//
// stackError is shared by all stacks and written by every operation: 0 when it succeeded,
// 1 when it failed (a pop from an empty stack, a push refused because no node could be had).
// Call stackInit once on a new stack before anything else. A node request that cannot be met
// ends the run with exit code 203 (node_memory.h), unless tests asked for null instead.
#pragma once

#include <cstdint>

#include "container_observer.h"
#include "point.h"

// The top node (the newest point); null means empty. `next` of a node is the one below it.
using PointStack = PointNode*;

extern std::uint8_t stackError;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): named program-wide

// Each operation tells the observer its caller's line (container_observer.h).
void stackInit(PointStack& s, CallSite at = {});         // makes s empty; looks at no node it may refer to
bool stackEmpty(const PointStack& s, CallSite at = {});  // whether s is null
// Whether memory for one more node cannot be had: probes the allocator and releases what it
// got at once. The answer does not depend on s.
bool stackFull(const PointStack& s, CallSite at = {});
void stackPush(Point p, PointStack& s, CallSite at = {});  // refused (stackError 1) when stackFull says so
void stackPop(PointStack& s, Point& p, CallSite at = {});  // p unchanged and stackError 1 when s is empty
