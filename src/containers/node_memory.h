// node_memory.h - where the point containers get their nodes: one node per waiting point.
//
// Who calls it: point_stack and point_queue (every node), the fills' trace (nodesInUse), the
// program's hidden failure option and the tests (failNodeRequestsAfter).
//
// Each node is requested when its point enters a container and released when it leaves. The
// nodes live in blocks of heap memory that this module holds while any node is in use; the
// release of the last node in use gives every block back to the heap. A request that cannot be
// met (no block has a free node and the heap has no memory for another) ends the run at once
// with runtimeError(203, place), place naming the operation that asked ("stackFull",
// "stackPush", "queueAdd"). For tests the module can also answer an exhausted heap by giving
// null instead, so that the containers' own refusal paths (stackError, queueError = 1) can be
// reached.
#pragma once

#include <cstddef>

#include "point.h"

enum class NodeFailure {
    halt,        // a request that cannot be met ends the run with exit code 203
    returnNull,  // a request that cannot be met gives null; the caller refuses the operation
};

// A fresh node, or null (only in returnNull mode) when none can be had.
PointNode* nodeRequest(const char* place);
void nodeRelease(PointNode* node);  // null is ignored
// Whether a request now would be met, as a request at `place` (counted, failing or ending the
// run as nodeRequest would) followed at once by the release of what it got.
bool nodeProbe(const char* place);
// Every node in use is given up at once and the blocks go back to the heap: for containers
// that are never used again, those of fills abandoned in the middle (a run restarted).
void nodesAbandon();

// From now on, n more requests are met and every later one fails as `mode` says; n < 0 makes
// none fail on purpose (the start state, with mode halt). `mode` also says how a real
// exhaustion of the heap is answered. Every request counts, stackFull's probes included.
void failNodeRequestsAfter(long n, NodeFailure mode);

long nodesInUse();    // nodes requested and not yet released
long nodeRequests();  // requests made since the program started, met or not
// Heap bytes held for nodes now: 0 whenever no node is in use.
std::size_t nodeBytesHeld();
