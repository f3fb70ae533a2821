// point_queue.cpp - the point queue over node_memory.
#include "point_queue.h"

#include "container_observer.h"
#include "node_memory.h"

std::uint8_t queueError = 0;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): the module's error flag

void queueInit(PointQueue& q, CallSite at) {
    observeCall(at, "queueInit", &q.head);
    q.count = 0;
    q.head = nullptr;
    q.tail = nullptr;
    queueError = 0;
}

bool queueEmpty(PointQueue q, CallSite at) {
    observeCall(at, "queueEmpty");
    queueError = 0;
    return q.head == nullptr;
}

// Out of line: the node request stays out of the fill's loop, which the compiler then unrolls.
[[gnu::noinline, FESTO_NO_CLONE]] void queueAdd(Point p, PointQueue& q, CallSite at) {
    observeCall(at, "queueAdd", &q.head);
    PointNode* node = nodeRequest("queueAdd");
    if (node == nullptr) {
        queueError = 1;
        return;
    }
    ++q.count;
    node->data = p;
    node->next = nullptr;
    if (q.tail != nullptr) q.tail->next = node;
    q.tail = node;
    if (q.head == nullptr) q.head = q.tail;
    queueError = 0;
    observeEntry(p);
}

void queueRemove(PointQueue& q, Point& p, CallSite at) {
    observeCall(at, "queueRemove", &q.head);
    if (q.head == nullptr) {
        queueError = 1;
        return;
    }
    --q.count;
    p = q.head->data;
    PointNode* next = q.head->next;
    nodeRelease(q.head);
    q.head = next;
    if (q.head == nullptr) q.tail = nullptr;
    queueError = 0;
    observeExit(p);
}
