// stacks.h - deep stacks and fibers: bodies run on stacks of their own, on this thread.
//
// Who calls it: the recursive fills (runOnStack, stackRoomLeft), whose nesting outgrows the
// thread's stack, and the fill engine's scheduler (fibers), whose fills take turns and whose
// fills are abandoned where they are when a run is stopped (fiberAbandon).
#pragma once

#include <cstddef>

// Runs body(arg) on a stack of its own of at least `bytes` bytes, entered on this thread, and
// returns true when body returns; false, without running body, when no such stack can be had.
// Calls may nest (body may call runOnStack again). The stacks are kept for later calls.
bool runOnStack(std::size_t bytes, void (*body)(void*), void* arg);
// Bytes left below the caller's frame on the innermost stack of the running line of control
// (its runOnStack calls, or the fiber's own stack); 0 when on the thread's stack.
std::size_t stackRoomLeft();

// Fibers: bodies that take turns with the main line of control, each on a stack of its own,
// all on this thread. fiberStart makes one (-1 when no stack can be had; at most 8 at once);
// fiberResume, from the main line only, runs it until it calls fiberYield or its body returns,
// and tells whether it has more to do. Inside a fiber, runOnStack and stackRoomLeft work on
// that fiber's own chain of stacks.
int fiberStart(std::size_t bytes, void (*body)(void*), void* arg);
bool fiberResume(int fiberId);
void fiberYield();
// From the main line only: a suspended fiber (or one never resumed) is given up. It never runs
// again and nothing on its stacks is destroyed; its stacks are handed back for later calls. An
// ended fiber, or an id that is none, is left as it is.
void fiberAbandon(int fiberId);
