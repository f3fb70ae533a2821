// deep_stack.h - the recursive fills' nesting: true recursion on stacks of their own.
//
// Who calls it: fillRecursive and fillSpans, whose nesting can reach the pixel count of the
// region they fill (millions of levels on a large screen), far beyond the thread's stack.
// runRecursiveFill enters the first level on a stack from the platform (runOnStack); every
// deeper level is entered through descend, a plain call while the stack has room, and the
// first call on a further stack when it runs low. So the address space taken grows with the
// depth reached, not with the area the region could have.
//
// descend also keeps the chain of open calls (the run's nesting, fill_run.h): the pixel that a
// call plots, or the band of the span it draws, waits until the call returns (fill_run.h).
//
// The nesting rule: each level of a recursive fill paints pixels of its own, so an enclosed
// region allows no more levels than it has pixels. A deeper call means the region is open and
// the fill would never end; the run ends with "Runtime error 202 at <fill>" instead. No stack
// to go on with ends it with "Runtime error 203 at <fill>".
//
// The body may end the program (exit 255 at a key read, 202, 203) while on a deep stack; each
// stack keeps room below its deepest level for everything that runs at exit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fill_run.h"
#include "program_end.h"
#include "stacks.h"

// In a recursive fill (deep_stack.h), the pixel that a call plots, or the band that it draws
// with drawColumn (lineThickness columns centred on x, rows top to bottom), waits until the
// call returns.
void markOpenCall(const OpenMark& mark);
void unmarkOpenCall();
inline void openCallReturns() {
    FillRun& run = fillRun();
    --run.nesting.depth;
    --run.observed.now;
    if (run.waiting.marking) unmarkOpenCall();
}

// Stack that one level of fillRecursive or fillSpans may take, with room to spare over what
// deep_fill_test measures: AddressSanitizer's red zones make frames several times larger.
#if defined(__EMSCRIPTEN__)
// The browser page: a level's locals live on the engine's own call stack, which these bytes do
// not measure, and the data stack holds little of a level. A stack there is sized for the
// levels it takes (webLevelsPerStack, counted), and the nesting has a bound of the page's own.
constexpr std::size_t deepLevelBytes = 64;
constexpr std::size_t stackReserveBytes = std::size_t{256} << 10;
constexpr std::size_t stackSegmentBytes = std::size_t{512} << 10;
#elif defined(FESTO_SANITIZE) || defined(__SANITIZE_ADDRESS__)
constexpr std::size_t deepLevelBytes = 1024;
constexpr std::size_t stackReserveBytes = std::size_t{4} << 20;
constexpr std::size_t stackSegmentBytes = std::size_t{16} << 20;
#else
constexpr std::size_t deepLevelBytes = 512;
// Room kept below the deepest level of a stack: a pace that presents the screen through the
// window system, or a program end (exit handlers, the screenshot) from there.
constexpr std::size_t stackReserveBytes = std::size_t{1} << 20;
// The most that one stack is asked for; a deeper nesting goes on on a further one.
constexpr std::size_t stackSegmentBytes = std::size_t{8} << 20;
#endif

#if defined(__EMSCRIPTEN__)
// Levels that one stack of the page takes before the nesting goes on on a further one: few
// enough for the engine's call stack (under 17,800 levels of a tiny function in Chromium; a
// console's watched level takes several frames, and 2000 of them overflowed it in a 3840x2160
// maze at full speed) and for a stack's Asyncify buffer (stacks_web.cpp).
constexpr long webLevelsPerStack = 1500;
// The deepest nesting the page holds; deeper, the run ends as a region that is not enclosed
// does (runtime error 202).
constexpr long webMostLevels = 200000;
#endif

// The most pixels an enclosed region can have: the area of the active viewport (cut to the
// screen) when clipping is on, else of the screen. It bounds any fill's nesting depth.
long enclosedRegionBound();

// The body of a recursive fill: one level, from (x, y).
using RecursiveFill = void (*)(int x, int y);

// Runs the seed's level, descend(level, x, y), on a stack of its own. `name` is the fill's, for
// the runtime error messages.
void runRecursiveFill(const char* name, RecursiveFill level, int x, int y);

[[noreturn]] void nestingTooDeep();

// Every this many levels, descend looks at the stack: how much is in use (the peak), and whether
// the level goes on on a further stack. Between looks a level costs a count and a compare.
// While the nesting is watched (Nesting::watched), every level looks (Nesting::lookMask).
constexpr long stackLookEvery = 64;
// The look: the level entered here, or on a further stack when the current one runs low. While
// the nesting is watched, the call is kept in the run's open calls, made from the line of the
// level's last call (its check), and its opening and its return are each a small step
// (pixel_access.h).
void descendLooking(RecursiveFill level, int x, int y);

// Calls level(x, y) as the next level of the recursion: descend<fillFrom>(x - 1, y). When it
// returns, its pixel (its span's band) is done waiting. Always inline, and nothing of it is kept
// across the call, so a level's frame is the level's own.
template <RecursiveFill level>
[[gnu::always_inline]] inline void descend(int x, int y) {
    Nesting& n = fillRun().nesting;
    if (++n.depth > n.limit) nestingTooDeep();
    if ((n.depth & n.lookMask) == 0) descendLooking(level, x, y);
    else level(x, y);
    openCallReturns();
}

// pace, at every step: where a level's callee's frame is at depths 2 and 3, which measures the
// stack that one level takes (Nesting::levelBytes). A single compare at other depths.
inline void noteLevelFrame(Nesting& n, std::uintptr_t calleeFrame) {
    if (static_cast<unsigned long>(n.depth - 2) > 1) return;
    if (n.depth == 2) n.secondLevelAt = calleeFrame;
    else if (n.levelBytes == 0 && n.secondLevelAt > calleeFrame) n.levelBytes = n.secondLevelAt - calleeFrame;
}

// Bytes of stack that the last recursive fill used at its deepest (a measure for tests).
std::size_t deepStackUsed();
// Bytes of stack a level of the last recursive fill took, from its frames' addresses (0 when it
// nested less than 3 deep).
std::size_t deepStackBytesPerLevel();
