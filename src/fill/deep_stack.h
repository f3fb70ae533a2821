// deep_stack.h - a stack of its own for a deep recursion, entered on the calling thread.
//
// Who calls it: fillRecursive and fillSpans, whose nesting can reach the pixel count of the
// region they fill (millions of levels on a large screen), far beyond the thread's stack. The
// stack is mapped lazily (only the pages the recursion touches take memory), with a guard page
// below it, and entered with makecontext/swapcontext, so everything (the window, the keys)
// stays on the one thread. Under AddressSanitizer the switches are announced to it.
//
// The body may end the program (exit 255 at a key read, 203) while on the deep stack; there is
// room on it for everything that runs at exit.
#pragma once

#include <cstddef>
#include <cstdint>

// Stack that one level of fillRecursive or fillSpans may take, with room to spare over what
// deep_fill_test measures: AddressSanitizer's red zones make frames several times larger.
#if defined(FESTO_SANITIZE) || defined(__SANITIZE_ADDRESS__)
constexpr std::size_t deepLevelBytes = 1024;
#else
constexpr std::size_t deepLevelBytes = 512;
#endif

// The most pixels an enclosed region can have: the area of the active viewport (cut to the
// screen) when clipping is on, else of the screen. It bounds any fill's nesting depth.
long enclosedRegionBound();

// Runs body(arg) on a fresh stack of at least `bytes` bytes plus room for the calls below the
// deepest level, and returns when body returns. When the stack cannot be mapped the run ends
// with runtimeError(203, place).
void runOnDeepStack(std::size_t bytes, const char* place, void (*body)(void*), void* arg);

// The body of a recursive fill: fills from (x, y), `depth` levels deep (the seed's call is 1).
using RecursiveFill = void (*)(std::int16_t x, std::int16_t y, long depth);

// Runs fill(x, y, 1) on a deep stack with room for the deepest nesting that an enclosed region
// of the active viewport allows. `name` is the fill's, for the runtime error messages.
void runRecursiveFill(const char* name, RecursiveFill fill, std::int16_t x, std::int16_t y);

// Each level of a recursive fill paints pixels of its own, so an enclosed region allows no
// more levels than it has pixels: a deeper call means the region is open and the fill would
// never end. Then the run ends with "Runtime error 202 at <name>" instead of overflowing.
void checkNesting(long depth);

// Bytes of the last deep stack that the body used at its deepest (a measure for tests).
std::size_t deepStackUsed();
