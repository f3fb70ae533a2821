// Stacks of our own and fibers: nesting, the room left, and fibers that take turns, each with
// its own chain of stacks (a fiber may yield from deep inside a nested stack).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stack_pool.h"
#include "stacks.h"

namespace {

std::vector<std::size_t> rooms;

void recordRoom(void*) { rooms.push_back(stackRoomLeft()); }

void nestOnce(void*) {
    rooms.push_back(stackRoomLeft());
    ASSERT_TRUE(runOnStack(64 << 10, recordRoom, nullptr));
    rooms.push_back(stackRoomLeft());  // back on the outer stack
}

TEST(Stacks, RunOnStackNestsAndTellsTheRoomOfTheInnermost) {
    rooms.clear();
    releaseIdleStacks();  // so the stacks are mapped at the sizes asked for
    EXPECT_EQ(stackRoomLeft(), 0u) << "the thread's own stack";
    ASSERT_TRUE(runOnStack(1 << 20, nestOnce, nullptr));
    ASSERT_EQ(rooms.size(), 3u);
    EXPECT_GT(rooms[0], (1u << 20) - (16u << 10));
    EXPECT_LE(rooms[0], 1u << 20);
    EXPECT_LE(rooms[1], 64u << 10) << "a fresh stack of its own";
    EXPECT_GT(rooms[1], 32u << 10);
    EXPECT_EQ(rooms[2], rooms[0]);
    EXPECT_EQ(stackRoomLeft(), 0u);
}

// Each fiber writes its name and yields, n times; the nested one yields from an inner stack.
struct Turns {
    std::string name;
    int times;
    bool nested;
};
std::string log;

void takeTurns(void* arg);
void takeTurnsInside(void* arg) {
    auto& t = *static_cast<Turns*>(arg);
    for (int i = 0; i < t.times; ++i) {
        log += t.name;
        fiberYield();
    }
}
void takeTurns(void* arg) {
    auto& t = *static_cast<Turns*>(arg);
    if (t.nested) {
        const std::size_t outer = stackRoomLeft();
        ASSERT_TRUE(runOnStack(256 << 10, takeTurnsInside, arg));
        EXPECT_EQ(stackRoomLeft(), outer);
        log += "!";
        return;
    }
    takeTurnsInside(arg);
}

TEST(Stacks, FibersTakeTurnsUntilEachEnds) {
    log.clear();
    Turns a{"a", 3, false}, b{"b", 2, true};
    const int fa = fiberStart(1 << 20, takeTurns, &a), fb = fiberStart(1 << 20, takeTurns, &b);
    ASSERT_GE(fa, 0);
    ASSERT_GE(fb, 0);
    std::vector<bool> more{true, true};
    while (more[0] || more[1]) {
        if (more[0]) more[0] = fiberResume(fa);
        if (more[1]) more[1] = fiberResume(fb);
        EXPECT_EQ(stackRoomLeft(), 0u) << "back on the thread's stack between turns";
    }
    EXPECT_EQ(log, "ababa!") << "b ends on its third turn, a on its fourth";
    EXPECT_FALSE(fiberResume(fa)) << "an ended fiber has nothing more to do";
    releaseFibers();
}

void recurse(int depth) {
    if (depth == 0) return;
    volatile char frame[256] = {};
    (void)frame;
    recurse(depth - 1);
}
void deepBody(void* arg) { recurse(*static_cast<int*>(arg)); }

TEST(Stacks, KeptStacksAreHandedOutAgainAndCanBeReleased) {
    int depth = 10000;  // about 3 MB of frames
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(runOnStack(8 << 20, deepBody, &depth));
    releaseIdleStacks();
    ASSERT_TRUE(runOnStack(8 << 20, deepBody, &depth)) << "mapped afresh after a release";
}

}  // namespace
