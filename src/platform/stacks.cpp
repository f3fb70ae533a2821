// stacks.cpp - runOnStack: stacks of our own, entered with swapcontext on the calling thread.
//
// A deep recursion (a recursive fill nests once per pixel, millions of levels on a large
// screen) needs far more stack than the thread has. Each stack here is an anonymous mapping,
// committed lazily (only the pages a recursion touches take memory), with a guard page below
// it, so that an overflow stops at an unmapped page instead of running into other memory.
// Everything (the window, the keys) stays on the one thread: the body is entered with
// makecontext/swapcontext and returns to the caller through uc_link.
//
// Stacks are kept once mapped and handed out again to later calls, so a fill that runs again
// does not fault its pages in afresh. Calls nest: a body may ask for a further stack (the
// recursive fills continue on a new one when theirs runs low), and each call's stack stays in
// use until that call returns.
//
// Under AddressSanitizer every switch is announced to it, and the stacks below the current one
// are registered with the leak checker (a program end from a deep level still finds the
// pointers they hold). Under valgrind each mapping is announced as a stack.
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "runtime.h"
#include "stacks.h"

#if defined(FESTO_SANITIZE) || defined(__SANITIZE_ADDRESS__)
#define FESTO_FIBER_ANNOTATIONS 1
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define VALGRIND_STACK_REGISTER(start, end) 0U
#endif

namespace {

struct Stack {
    char* base = nullptr;  // lowest usable byte, just above the guard page
    std::size_t size = 0;
    bool inUse = false;
};

// One call of runOnStack that has not returned yet.
struct Call {
    ucontext_t caller{};
    ucontext_t callee{};
    void (*body)(void*) = nullptr;
    void* arg = nullptr;
    Stack* stack = nullptr;
#ifdef FESTO_FIBER_ANNOTATIONS
    void* callerFakeStack = nullptr;
    const void* callerBottom = nullptr;
    std::size_t callerSize = 0;
#endif
};

// Enough for the deepest region of the largest screen with the smallest stacks that the
// recursive fills ask for; a request beyond it is answered like a failed mapping.
constexpr std::size_t maxStacks = 4096;
std::array<Stack, maxStacks> stacks;
std::size_t stackCount = 0;

std::array<Call*, maxStacks> active{};  // calls in nesting order; the innermost last
std::size_t activeCount = 0;
Call* entering = nullptr;  // the call that enterStack is about to run

std::size_t pageSize() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

// A free stack of at least `bytes`, the smallest that fits, else a new mapping; null if none.
// Kept out of runOnStack, whose getcontext returns twice.
[[gnu::noinline]] Stack* acquireStack(std::size_t bytes) {
    Stack* best = nullptr;
    for (std::size_t i = 0; i < stackCount; ++i) {
        Stack& s = stacks[i];
        if (!s.inUse && s.size >= bytes && (!best || s.size < best->size)) best = &s;
    }
    if (!best) {
        const std::size_t page = pageSize();
        if (stackCount == maxStacks || bytes > SIZE_MAX - 2 * page) return nullptr;
        const std::size_t size = (bytes + page - 1) / page * page;
        void* mapping = ::mmap(nullptr, size + page, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapping == MAP_FAILED) return nullptr;
        if (::mprotect(mapping, page, PROT_NONE) != 0) {
            ::munmap(mapping, size + page);
            return nullptr;
        }
        best = &stacks[stackCount++];
        best->base = static_cast<char*>(mapping) + page;
        best->size = size;
        (void)VALGRIND_STACK_REGISTER(best->base, best->base + size);
    }
    best->inUse = true;
    return best;
}

void enterStack() {
    Call& call = *entering;
#ifdef FESTO_FIBER_ANNOTATIONS
    __sanitizer_finish_switch_fiber(nullptr, &call.callerBottom, &call.callerSize);
    __lsan_register_root_region(call.callerBottom, call.callerSize);
#endif
    call.body(call.arg);
#ifdef FESTO_FIBER_ANNOTATIONS
    __lsan_unregister_root_region(call.callerBottom, call.callerSize);
    // Null: this stack's fake frames are dropped; it is entered afresh next time.
    __sanitizer_start_switch_fiber(nullptr, call.callerBottom, call.callerSize);
#endif
    // Returning resumes call.caller through uc_link.
}

}  // namespace

bool runOnStack(std::size_t bytes, void (*body)(void*), void* arg) {
    if (activeCount == maxStacks) return false;
    Stack* stack = acquireStack(bytes);
    if (!stack) return false;
    Call call;
    if (::getcontext(&call.callee) != 0) {
        stack->inUse = false;
        return false;
    }
    call.callee.uc_stack.ss_sp = stack->base;
    call.callee.uc_stack.ss_size = stack->size;
    call.callee.uc_link = &call.caller;
    makecontext(&call.callee, enterStack, 0);
    call.body = body;
    call.arg = arg;
    call.stack = stack;
    entering = &call;
    active[activeCount++] = &call;
#ifdef FESTO_FIBER_ANNOTATIONS
    __sanitizer_start_switch_fiber(&call.callerFakeStack, stack->base, stack->size);
#endif
    swapcontext(&call.caller, &call.callee);
#ifdef FESTO_FIBER_ANNOTATIONS
    __sanitizer_finish_switch_fiber(call.callerFakeStack, nullptr, nullptr);
#endif
    --activeCount;
    stack->inUse = false;
    return true;
}

std::size_t stackRoomLeft() {
    if (activeCount == 0) return 0;
    const Stack& stack = *active[activeCount - 1]->stack;
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const auto base = reinterpret_cast<std::uintptr_t>(stack.base);
    return here > base ? here - base : 0;
}

void releaseIdleStacks() {
    const std::size_t page = pageSize();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < stackCount; ++i) {
        Stack& s = stacks[i];
        if (s.inUse) {
            // A call is running on it, and active[] points here: it keeps its place.
            stacks[kept++] = s;
            continue;
        }
        ::munmap(s.base - page, s.size + page);
    }
    stackCount = kept;
}
