// point_stack.cpp - the point stack over node_memory.
#include "point_stack.h"

#include "container_observer.h"
#include "node_memory.h"

std::uint8_t stackError = 0;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): the module's error flag

void stackInit(PointStack& s, CallSite at) {
    observeCall(at, "stackInit", &s);
    s = nullptr;
    stackError = 0;
}

bool stackEmpty(const PointStack& s, CallSite at) {
    observeCall(at, "stackEmpty", &s);
    stackError = 0;
    return s == nullptr;
}

namespace {
bool noRoom() {
    const bool full = !nodeProbe("stackFull");
    stackError = 0;
    return full;
}
}  // namespace

bool stackFull(const PointStack&, CallSite at) {
    observeCall(at, "stackFull");
    return noRoom();
}

// Out of line: the node request stays out of the fill's loop, which the compiler then unrolls.
[[gnu::noinline, FESTO_NO_CLONE]] void stackPush(Point p, PointStack& s, CallSite at) {
    observeCall(at, "stackPush", &s);
    if (noRoom()) {
        stackError = 1;
        return;
    }
    // The probe's memory is back with the allocator, so this request can still fail.
    PointNode* node = nodeRequest("stackPush");
    if (node == nullptr) {
        stackError = 1;
        return;
    }
    node->data = p;
    node->next = s;
    s = node;
    stackError = 0;
    observeEntry(p);
}

void stackPop(PointStack& s, Point& p, CallSite at) {
    observeCall(at, "stackPop", &s);
    if (s == nullptr) {
        stackError = 1;
        return;
    }
    p = s->data;
    PointNode* below = s->next;
    nodeRelease(s);
    s = below;
    stackError = 0;
    observeExit(p);
}
