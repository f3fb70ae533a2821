// node_memory.cpp - node requests from the heap, with a switch that makes them fail on purpose.
#include "node_memory.h"

#include <new>

#include "runtime.h"

namespace {
long requestsLeft = -1;  // requests still to be met before failing on purpose; < 0: no limit
NodeFailure failureMode = NodeFailure::halt;
long inUse = 0;
long requestsMade = 0;
}  // namespace

PointNode* nodeRequest(const char* place) {
    ++requestsMade;
    PointNode* node = nullptr;
    if (requestsLeft != 0) node = new (std::nothrow) PointNode;
    if (node == nullptr) {
        if (failureMode == NodeFailure::halt) runtimeError(exitOutOfMemory, place);
        return nullptr;
    }
    if (requestsLeft > 0) --requestsLeft;
    ++inUse;
    return node;
}

void nodeRelease(PointNode* node) {
    if (node == nullptr) return;
    delete node;
    --inUse;
}

void failNodeRequestsAfter(long n, NodeFailure mode) {
    requestsLeft = n < 0 ? -1 : n;
    failureMode = mode;
}

long nodesInUse() { return inUse; }
long nodeRequests() { return requestsMade; }
