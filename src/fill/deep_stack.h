// deep_stack.h - the recursive fills' nesting: true recursion on stacks of their own.
//
// Who calls it: fillRecursive and fillSpans, whose nesting can reach the pixel count of the
// region they fill (millions of levels on a large screen), far beyond the thread's stack.
// runRecursiveFill enters the first level on a stack from the platform (runOnStack); every
// deeper level is entered through descend, a plain call while the stack has room, and the
// first call on a further stack when it runs low. So the address space taken grows with the
// depth reached, not with the area the region could have.
//
// The nesting rule: each level of a recursive fill paints pixels of its own, so an enclosed
// region allows no more levels than it has pixels. A deeper call means the region is open and
// the fill would never end; the run ends with "Runtime error 202 at <fill>" instead. No stack
// to go on with ends it with "Runtime error 203 at <fill>".
//
// The body may end the program (exit 255 at a key read, 202, 203) while on a deep stack; each
// stack keeps room below its deepest level for everything that runs at exit.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "program_end.h"
#include "stacks.h"

// Stack that one level of fillRecursive or fillSpans may take, with room to spare over what
// deep_fill_test measures: AddressSanitizer's red zones make frames several times larger.
#if defined(FESTO_SANITIZE) || defined(__SANITIZE_ADDRESS__)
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

// The most pixels an enclosed region can have: the area of the active viewport (cut to the
// screen) when clipping is on, else of the screen. It bounds any fill's nesting depth.
long enclosedRegionBound();

// The body of a recursive fill: fills from (x, y), `depth` levels deep (the seed's call is 1).
using RecursiveFill = void (*)(std::int16_t x, std::int16_t y, long depth);

// Runs the seed's level, descend(fill, x, y, 1), on a stack of its own. `name` is the fill's,
// for the runtime error messages.
void runRecursiveFill(const char* name, RecursiveFill fill, std::int16_t x, std::int16_t y);

// The nesting of the recursive fill in progress. The current stack is known by addresses, so
// that a level looks at the room left with a compare instead of a call.
struct Nesting {
    long limit = 0;              // deepest level an enclosed region allows
    const char* name = "";       // the fill, for the runtime error messages
    std::size_t below = 0;       // stack bytes used on the stacks below the current one
    std::uintptr_t topAt = 0;    // the current stack's first level, where it began
    std::uintptr_t baseAt = 0;   // the current stack's end (frames grow down towards it)
    std::uintptr_t floorAt = 0;  // deeper than this, a level goes on on a further stack
    std::size_t peak = 0;        // most stack bytes in use at once so far
};
extern Nesting nesting;

[[noreturn]] void nestingTooDeep();
// Enters fill(x, y, depth) on a further stack, the current one having `room` bytes left.
void descendOnNewStack(RecursiveFill fill, std::int16_t x, std::int16_t y, long depth, std::size_t room);

// The address of the caller's frame: where the stack is now, to the nearest frame.
#define FESTO_HERE() reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0))

// Calls fill(x, y, depth) as the next level of the recursion.
inline void descend(RecursiveFill fill, std::int16_t x, std::int16_t y, long depth) {
    if (depth > nesting.limit) nestingTooDeep();
    const std::uintptr_t here = FESTO_HERE();
    if (here < nesting.floorAt) {
        descendOnNewStack(fill, x, y, depth, here > nesting.baseAt ? here - nesting.baseAt : 0);
        return;
    }
    if (const std::size_t used = nesting.below + (nesting.topAt - std::min(here, nesting.topAt)); used > nesting.peak)
        nesting.peak = used;
    fill(x, y, depth);
}

// Bytes of stack that the last recursive fill used at its deepest (a measure for tests).
std::size_t deepStackUsed();
