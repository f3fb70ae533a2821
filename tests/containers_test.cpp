// The point stack and the point queue: order, error flags, node memory, exhausted memory.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <vector>

#include "node_memory.h"
#include "point_queue.h"
#include "point_stack.h"

namespace {

// Drives the stack and the queue through filling, draining and refused requests, and compares the
// points, the links and the allocator's counters after each stage. Both containers take their
// nodes from one allocator, whose counters and failure limit are shared by the tests, so a test
// drains what it filled and the fixture lifts the limit again. stackError and queueError are
// shared flags that later operations overwrite, so they are read right after the operation in
// question. Runs that end with an exit code happen inside death tests, which leave the test
// process itself running.
const Point A{1, 2}, B{-3, 4}, C{32767, -32768}, untouched{99, 99};

bool same(Point p, Point q) { return p.x == q.x && p.y == q.y; }
// The x values alone tell A, B and C apart (1, -3, 32767); y is checked separately on one point.
std::vector<int> xs(const std::vector<Point>& points) {
    std::vector<int> v;
    for (Point p : points) v.push_back(p.x);
    return v;
}

class Containers : public ::testing::Test {
protected:
    // Runs even after a failed ASSERT has left the test early, so a failure limit set there does
    // not reach the next test.
    void TearDown() override {
        failNodeRequestsAfter(-1, NodeFailure::halt);
        EXPECT_EQ(nodesInUse(), inUseAtStart) << "nodes left behind";
    }
    // Read when the fixture object is built, before the test body; each test gets a new object, so
    // nodes left by an earlier test are not counted against this one.
    long inUseAtStart = nodesInUse();
};

TEST_F(Containers, StackGivesPointsBackNewestFirstAndRefusesAnEmptyPop) {
    PointStack s = reinterpret_cast<PointNode*>(0x1);  // stackInit looks at nothing it refers to
    stackInit(s);
    EXPECT_TRUE(stackEmpty(s));
    // Differs from A, B and C, so a pop that wrote to its output despite failing would show.
    Point p = untouched;
    stackPop(s, p);
    EXPECT_EQ(stackError, 1);
    EXPECT_TRUE(same(p, untouched)) << "a failed pop leaves the output point as it was";

    for (Point q : {A, B, C}) {
        stackPush(q, s);
        EXPECT_EQ(stackError, 0);
    }
    EXPECT_FALSE(stackEmpty(s));
    EXPECT_EQ(nodesInUse(), inUseAtStart + 3);
    std::vector<Point> out;
    for (int i = 0; i < 3; ++i) {
        stackPop(s, p);
        EXPECT_EQ(stackError, 0);
        out.push_back(p);
    }
    EXPECT_EQ(xs(out), xs({C, B, A}));
    EXPECT_TRUE(same(out[0], C));
    stackPop(s, p);
    EXPECT_EQ(stackError, 1) << "a fourth pop fails";
    // p still holds the last point popped, which was the first one pushed.
    EXPECT_TRUE(same(p, A));
    EXPECT_TRUE(stackEmpty(s));
}

TEST_F(Containers, StackEmptyAndStackFullClearTheFlagAfterAFailedPop) {
    PointStack s;
    stackInit(s);
    Point p = untouched;
    // Default arguments are not available through a function pointer, so the CallSite is passed
    // explicitly. The failed pop is repeated in each round because the previous question has
    // cleared the flag.
    for (bool (*ask)(const PointStack&, CallSite) : {stackEmpty, stackFull}) {
        stackPop(s, p);
        ASSERT_EQ(stackError, 1);
        ask(s, CallSite{});
        EXPECT_EQ(stackError, 0);
    }
}

TEST_F(Containers, StackFullProbesTheAllocatorAndKeepsNothing) {
    PointStack s;
    stackInit(s);
    stackPush(A, s);
    // The stack is itself the pointer to its top node, so an equal pointer later means that no
    // node was put on top.
    const PointStack top = s;
    const long inUse = nodesInUse(), requests = nodeRequests();
    EXPECT_FALSE(stackFull(s));
    EXPECT_EQ(nodeRequests(), requests + 1) << "one probe";
    EXPECT_EQ(nodesInUse(), inUse) << "released at once";
    EXPECT_EQ(s, top);
    // A push is one probe and one node.
    stackPush(B, s);
    // One request from stackFull above and two from the push make 3, while the nodes in use grow
    // by only 1 because the probe is given back.
    EXPECT_EQ(nodeRequests(), requests + 3);
    EXPECT_EQ(nodesInUse(), inUse + 1);
    Point p;
    // Both points are taken off so that the count in TearDown balances.
    stackPop(s, p);
    stackPop(s, p);
}

TEST_F(Containers, StackPushRefusedWithoutMemoryChangesNothing) {
    // After n granted requests the next gives null: the probe (0) or the node itself (1).
    for (long granted : {0L, 1L}) {
        PointStack s;
        stackInit(s);
        stackPush(A, s);
        const PointStack top = s;
        const long inUse = nodesInUse();
        // Set only after A is on the stack, since that push needs two granted requests of its own.
        failNodeRequestsAfter(granted, NodeFailure::returnNull);
        if (granted == 0) {
            EXPECT_TRUE(stackFull(s));
        }
        // Set again because stackFull has just made a request, and the push is to start from a
        // full allowance.
        failNodeRequestsAfter(granted, NodeFailure::returnNull);
        stackPush(B, s);
        EXPECT_EQ(stackError, 1) << "granted " << granted;
        EXPECT_EQ(s, top) << "granted " << granted;
        // A is the only node, so its link stays null; together with the unchanged top this shows
        // that B was not linked in anywhere.
        EXPECT_EQ(s->next, nullptr);
        EXPECT_EQ(nodesInUse(), inUse) << "granted " << granted << ": no memory stays taken";
        failNodeRequestsAfter(-1, NodeFailure::halt);
        Point p;
        stackPop(s, p);
        EXPECT_TRUE(same(p, A));
    }
}

TEST_F(Containers, QueueGivesPointsBackOldestFirstAndRefusesAnEmptyRemove) {
    PointQueue q;
    queueInit(q);
    EXPECT_TRUE(queueEmpty(q));
    Point p = untouched;
    queueRemove(q, p);
    EXPECT_EQ(queueError, 1);
    EXPECT_TRUE(same(p, untouched));
    // Called for its effect on the flag; the answer is not needed.
    queueEmpty(q);
    EXPECT_EQ(queueError, 0) << "queueEmpty clears the flag after a failed remove";

    for (Point a : {A, B, C}) {
        queueAdd(a, q);
        EXPECT_EQ(queueError, 0);
    }
    EXPECT_EQ(q.count, 3);
    // With three nodes, two steps from head must reach tail, which checks the links and not just
    // the ends.
    EXPECT_EQ(q.head->next->next, q.tail);
    EXPECT_EQ(q.tail->next, nullptr);
    std::vector<Point> out;
    for (int i = 0; i < 3; ++i) {
        queueRemove(q, p);
        EXPECT_EQ(queueError, 0);
        out.push_back(p);
    }
    EXPECT_EQ(xs(out), xs({A, B, C}));
    EXPECT_TRUE(same(out[2], C));
    EXPECT_EQ(q.head, nullptr);
    EXPECT_EQ(q.tail, nullptr) << "the last remove empties tail too";
    EXPECT_EQ(q.count, 0);
    queueRemove(q, p);
    EXPECT_EQ(queueError, 1) << "a fourth remove fails";
    EXPECT_TRUE(same(p, C));
}

TEST_F(Containers, QueueAfterAddRemoveAddHoldsOneNodeAsHeadAndTail) {
    PointQueue q;
    queueInit(q);
    Point p;
    queueAdd(A, q);
    queueRemove(q, p);
    // The remove has emptied the queue, so this add must set head and tail anew; a stale tail
    // would link B behind a released node.
    queueAdd(B, q);
    EXPECT_EQ(q.head, q.tail);
    ASSERT_NE(q.head, nullptr);
    EXPECT_TRUE(same(q.head->data, B));
    EXPECT_EQ(q.count, 1);
    queueRemove(q, p);
}

TEST_F(Containers, QueueCountIsAddsMinusRemovesModulo65536) {
    PointQueue q;
    queueInit(q);
    Point p;
    // One more than the 65536 values of the 16-bit count: 65537 - 65536 = 1.
    for (int i = 0; i < 65537; ++i) queueAdd(A, q);
    EXPECT_EQ(q.count, 1) << "wraps";
    EXPECT_EQ(nodesInUse(), inUseAtStart + 65537);
    // After the first of these removes the count reads 0 with 65536 nodes still queued. Removal
    // must therefore go by the nodes and not by the count, or the 537 expected next would not be
    // reached.
    for (int i = 0; i < 65000; ++i) queueRemove(q, p);
    EXPECT_EQ(q.count, static_cast<std::uint16_t>(65537 - 65000));
    while (!queueEmpty(q)) queueRemove(q, p);
    EXPECT_EQ(q.count, 0);
}

TEST_F(Containers, QueueAddRefusedWithoutMemoryChangesNothing) {
    PointQueue q;
    queueInit(q);
    queueAdd(A, q);
    const PointQueue before = q;
    const long inUse = nodesInUse();
    // An add makes no probe, so refusing the very next request hits the node itself.
    failNodeRequestsAfter(0, NodeFailure::returnNull);
    queueAdd(B, q);
    EXPECT_EQ(queueError, 1);
    EXPECT_EQ(q.head, before.head);
    EXPECT_EQ(q.tail, before.tail);
    EXPECT_EQ(q.count, before.count);
    EXPECT_EQ(q.tail->next, nullptr);
    EXPECT_EQ(nodesInUse(), inUse);
    failNodeRequestsAfter(-1, NodeFailure::halt);
    Point p;
    queueRemove(q, p);
}

TEST_F(Containers, FailureLimitCountsEveryRequestFromWhenItIsSet) {
    PointQueue q;
    queueInit(q);
    failNodeRequestsAfter(3, NodeFailure::returnNull);
    std::vector<int> errors;
    for (int i = 0; i < 5; ++i) {
        queueAdd(A, q);
        errors.push_back(queueError);
    }
    EXPECT_EQ(errors, (std::vector<int>{0, 0, 0, 1, 1})) << "the fourth request and every later one fail";
    failNodeRequestsAfter(-1, NodeFailure::halt);
    Point p;
    while (!queueEmpty(q)) queueRemove(q, p);
}

// Nodes live in blocks of heap memory; the blocks go back to the heap once no node is in use,
// whichever container held the last one.
TEST_F(Containers, NodeMemoryGoesBackToTheHeapWhenTheLastNodeLeaves) {
    // The bytes held cover the nodes of all containers, so a node left by an earlier test would
    // spoil the zero checks below.
    ASSERT_EQ(inUseAtStart, 0);
    EXPECT_EQ(nodeBytesHeld(), 0u);
    PointStack s;
    stackInit(s);
    PointQueue q;
    queueInit(q);
    constexpr int n = 3000;
    // Alternating the two containers interleaves their requests, so emptying one of them later
    // leaves memory held for the other.
    for (int i = 0; i < n; ++i) {
        stackPush(A, s);
        queueAdd(B, q);
    }
    EXPECT_EQ(nodesInUse(), 2 * n);
    EXPECT_GE(nodeBytesHeld(), 2 * n * sizeof(PointNode));
    EXPECT_LE(nodeBytesHeld(), 2 * n * sizeof(PointNode) + 8192) << "at most about one block unused";
    Point p;
    while (!stackEmpty(s)) stackPop(s, p);
    EXPECT_GT(nodeBytesHeld(), 0u) << "the queue's nodes are still in use";
    queueAdd(C, q);  // reuses a node that the stack gave back
    while (!queueEmpty(q)) queueRemove(q, p);
    // C was added last and so leaves last, behind the remaining B points.
    EXPECT_TRUE(same(p, C));
    EXPECT_EQ(nodesInUse(), 0);
    EXPECT_EQ(nodeBytesHeld(), 0u);
    // A stack's probe alone takes and gives back a block.
    EXPECT_FALSE(stackFull(s));
    EXPECT_EQ(nodeBytesHeld(), 0u);
}

// The system's answer to an exhausted heap: the run ends at once with exit code 203 and says
// which operation asked.
using ContainersDeathTest = Containers;

#if defined(FESTO_SANITIZE) || defined(__SANITIZE_ADDRESS__)
// Decides which of two tests below is skipped: the read of a released node needs the sanitizer,
// the real exhausted heap needs its absence.
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// A node given back to its block is poisoned: reading it afterwards is caught as a read of a
// freed heap node would be.
TEST_F(ContainersDeathTest, AReleasedNodeCannotBeReadUnderAddressSanitizer) {
    if (!sanitized) GTEST_SKIP() << "only AddressSanitizer sees the poison";
    // The statement runs in a child process, whose error output must match the pattern. The
    // volatile access keeps the compiler from dropping the read of the released node.
    EXPECT_DEATH(
        {
            PointStack s;
            stackInit(s);
            stackPush(A, s);  // stays, so the block is still held when B's node goes back
            stackPush(B, s);
            PointNode* top = s;
            Point p;
            stackPop(s, p);
            std::fprintf(stderr, "%d\n", static_cast<volatile PointNode*>(top)->data.x);
        },
        "use-after-poison");
}

// With no address space left for another block of nodes, filling a container ends the run
// with 203 at the request that needed the block: for a stack, the probe of stackFull.
TEST_F(ContainersDeathTest, ARealExhaustedHeapEndsTheRunWith203) {
    if (sanitized) GTEST_SKIP() << "the sanitizer's allocator ends the run itself when memory runs out";
    // Called only inside EXPECT_EXIT, so the lowered limit binds the child process and not the
    // tests that follow. What is mapped stays usable, which is why fillUp loops until a request
    // needs new space.
    const auto withoutAddressSpace = [](void (*fillUp)()) {
        const rlimit tight{std::size_t{1} << 20, std::size_t{1} << 20};  // below what is mapped already
        ::setrlimit(RLIMIT_AS, &tight);
        fillUp();
    };
    EXPECT_EXIT(withoutAddressSpace([] {
                    PointQueue q;
                    queueInit(q);
                    for (;;) queueAdd(A, q);
                }),
                ::testing::ExitedWithCode(203), "Runtime error 203 at queueAdd\n");
    EXPECT_EXIT(withoutAddressSpace([] {
                    PointStack s;
                    stackInit(s);
                    for (;;) stackPush(A, s);
                }),
                ::testing::ExitedWithCode(203), "Runtime error 203 at stackFull\n");
}

TEST_F(ContainersDeathTest, ExhaustedMemoryEndsTheRunWith203NamingThePlace) {
    struct Case {
        long granted;
        void (*operation)();
        const char* message;
    };
    // The first push asks for its probe and then its node, so 0 granted fails in stackFull and 1
    // in stackPush. The queue asks once per add: with 2 granted, A and B get nodes and C is
    // refused.
    const Case cases[] = {
        {0,
         [] {
             PointStack s;
             stackInit(s);
             stackPush(A, s);
         },
         "Runtime error 203 at stackFull\n"},
        {1,
         [] {
             PointStack s;
             stackInit(s);
             stackPush(A, s);
         },
         "Runtime error 203 at stackPush\n"},
        {2,
         [] {
             PointQueue q;
             queueInit(q);
             queueAdd(A, q);
             queueAdd(B, q);
             queueAdd(C, q);
         },
         "Runtime error 203 at queueAdd\n"},
    };
    for (const Case& c : cases) {
        // The limit is set within the statement, so it and the nodes taken exist only in the
        // child, and the count in TearDown is not affected.
        EXPECT_EXIT(
            {
                failNodeRequestsAfter(c.granted, NodeFailure::halt);
                c.operation();
            },
            ::testing::ExitedWithCode(203), c.message);
    }
}

}  // namespace
