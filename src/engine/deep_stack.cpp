// deep_stack.cpp - the recursive fills' nesting rule and their stacks, asked of the platform.
#include "deep_stack.h"

#include <algorithm>

#include "console_keys.h"
#include "graph.h"
#include "pixel_access.h"

long enclosedRegionBound() {
    ViewPortType view{};
    getviewsettings(view);
    int left = 0, top = 0, right = getmaxx(), bottom = getmaxy();
    if (view.clip != 0) {
        left = std::max(left, view.left);
        top = std::max(top, view.top);
        right = std::min(right, view.right);
        bottom = std::min(bottom, view.bottom);
    }
    if (right < left || bottom < top) return 0;
    return static_cast<long>(right - left + 1) * static_cast<long>(bottom - top + 1);
}

namespace {

// The address of the caller's frame: where the stack is now, to the nearest frame.
std::uintptr_t here(const void* frame) { return reinterpret_cast<std::uintptr_t>(frame); }

// The levels between two looks at the stack must fit above its reserve.
constexpr std::size_t lookedAtBytes = stackLookEvery * deepLevelBytes;

// A level to enter on a new stack.
struct Entry {
    RecursiveFill level;
    int x, y;
};

// The first level on a new stack: its room is asked for once. It is measured one frame below
// this one, so the end found here is a little above the true one, on the safe side.
void enterLevel(void* arg) {
    const Entry& entry = *static_cast<const Entry*>(arg);
    const std::size_t room = stackRoomLeft();
    const std::uintptr_t at = here(__builtin_frame_address(0));
    Nesting& n = fillRun().nesting;
    n.topAt = at;
    n.baseAt = at - std::min<std::uintptr_t>(room, at);
    n.floorAt = n.baseAt + stackReserveBytes + lookedAtBytes;
#if defined(__EMSCRIPTEN__)
    n.stackLastDepth = n.depth + webLevelsPerStack;
#endif
    entry.level(entry.x, entry.y);
}

// A stack for the levels from the current depth on: as much as the deepest nesting still
// allowed needs, but no more than one segment.
std::size_t stackFor(const Nesting& n) {
    const auto levels = static_cast<std::size_t>(std::max(1L, n.limit - n.depth + 1));
    const std::size_t most = (stackSegmentBytes - stackReserveBytes - lookedAtBytes) / deepLevelBytes;
    return std::min(levels, most) * deepLevelBytes + stackReserveBytes + lookedAtBytes;
}

// Runs the level on a stack of its own; the current stack's addresses are put back when it
// returns.
void runLevel(const Entry& entry) {
    const Nesting outer = fillRun().nesting;
    Entry call = entry;
    if (!runOnStack(stackFor(outer), enterLevel, &call)) runtimeError(exitOutOfMemory, outer.name);
    Nesting& n = fillRun().nesting;
    n.topAt = outer.topAt;
    n.baseAt = outer.baseAt;
    n.floorAt = outer.floorAt;
    n.stackLastDepth = outer.stackLastDepth;
}
}  // namespace

namespace {
// The seed's level returns to no line of the fill's code: no step there.
void watchedCallReturns() {
    FillRun& run = fillRun();
    if (!run.calls.empty()) run.calls.pop_back();
    if (run.calls.empty()) return;
    run.observed.callLine = run.calls.back().line;
    if (run.observed.called) run.observed.called("return");
}
}  // namespace

void runRecursiveFill(const char* name, RecursiveFill level, int x, int y) {
    Nesting& n = fillRun().nesting;
    n = Nesting{};
    n.limit = enclosedRegionBound() + 1;
#if defined(__EMSCRIPTEN__)
    n.limit = std::min(n.limit, webMostLevels);
#endif
    n.name = name;
    n.depth = 1;
    n.peakDepth = 1;
    n.watched = paceConsole();
    fillRun().calls.clear();
    if (n.watched) {
        n.lookMask = 0;
        fillRun().calls.push_back(OpenCall{x, y, 0});
    }
    runLevel(Entry{level, x, y});
    openCallReturns();
    if (n.watched) watchedCallReturns();
}

void nestingTooDeep() { runtimeError(exitTooDeep, fillRun().nesting.name); }

namespace {
void lookThenEnter(RecursiveFill level, int x, int y);

// The caller's stack as it calls this: the frame's address and the return address and saved
// frame pointer above it.
[[gnu::noinline]] std::uintptr_t callersStack() { return here(__builtin_frame_address(0)) + 2 * sizeof(void*); }

// A watched call: kept in the open calls, a small step as it opens and as it returns (with the
// depth it returns to).
[[gnu::noinline]] void watchedCall(RecursiveFill level, int x, int y) {
    FillRun& run = fillRun();
    const std::uint_least32_t line = run.observed.callLine;
    if (!run.calls.empty()) run.calls.back().line = line;
    if (run.observed.called) {
        // Held before the call: the calls open are those before it.
        --run.nesting.depth;
        run.observed.called("descend");
        ++run.nesting.depth;
    }
    run.calls.push_back(OpenCall{x, y, 0});
    if (Nesting& at = run.nesting; at.depth == 3) {
        // Near the stack's top: entered from here, its frame measured from here on.
        at.watchedLevelAt = callersStack();
        level(x, y);
    } else {
        lookThenEnter(level, x, y);
    }
    Nesting& n = fillRun().nesting;
    --n.depth;
    watchedCallReturns();
    ++n.depth;
}
}  // namespace

[[gnu::noinline]] void descendLooking(RecursiveFill level, int x, int y) {
    Nesting& n = fillRun().nesting;
    if (!n.watched) return lookThenEnter(level, x, y);
    // The level at depth 3 calls this from its own frame's end: its frame is from there up to
    // where it was entered, as pace measures it unwatched (noteLevelFrame).
    if (n.depth == 4 && n.watchedLevelAt != 0)
        n.watchedLevelBytes = n.watchedLevelAt - (here(__builtin_frame_address(0)) + 2 * sizeof(void*));
    watchedCall(level, x, y);
}

namespace {
// Out of line: the frame it measures is one below the level that descends.
[[gnu::noinline]] void lookThenEnter(RecursiveFill level, int x, int y) {
    Nesting& n = fillRun().nesting;
    const std::uintptr_t at = here(__builtin_frame_address(0));
#if defined(__EMSCRIPTEN__)
    const bool stackHasRoom = at >= n.floorAt && n.depth < n.stackLastDepth;
#else
    const bool stackHasRoom = at >= n.floorAt;
#endif
    if (stackHasRoom) {
        if (const std::size_t used = n.below + (n.topAt - std::min(at, n.topAt)); used > n.peak)
            n.peak = used, n.peakDepth = n.depth;
        level(x, y);
        return;
    }
    // The current stack runs low: the level goes on on a further one.
    const std::size_t room = at > n.baseAt ? at - n.baseAt : 0;
    const std::size_t used = (n.topAt - n.baseAt) - std::min(room, n.topAt - n.baseAt);
    n.below += used;
    runLevel(Entry{level, x, y});
    fillRun().nesting.below -= used;
}
}  // namespace

std::size_t deepStackUsed() { return fillRun().nesting.peak; }

std::size_t deepStackBytesPerLevel() { return levelBytesOf(fillRun().nesting); }
