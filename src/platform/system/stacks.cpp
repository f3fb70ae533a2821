// stacks.cpp - runOnStack and fibers: stacks of our own, entered with swapcontext on the
// calling thread.
//
// A deep recursion (a recursive fill nests once per pixel, millions of levels on a large
// screen) needs far more stack than the thread has. Each stack here is an anonymous mapping,
// committed lazily (only the pages a recursion touches take memory), with a guard page below
// it, so that an overflow stops at an unmapped page instead of running into other memory.
// Everything (the window, the keys) stays on the one thread: a body is entered with
// makecontext/swapcontext and returns to its caller through uc_link.
//
// Stacks are kept once mapped and handed out again to later calls, so a fill that runs again
// does not fault its pages in afresh. runOnStack calls nest: a body may ask for a further stack
// (the recursive fills continue on a new one when theirs runs low), and each call's stack stays
// in use until that call returns. A fiber is a body that runs by turns with the main line of
// control: fiberResume runs it until it yields or ends. Each line of control (the main one,
// each fiber) has its own chain of runOnStack calls, so stackRoomLeft answers for the one
// running.
//
// Under AddressSanitizer every switch is announced to it, and the stacks a switch leaves are
// registered with the leak checker (a program end from another stack still finds the pointers
// they hold). Under valgrind each mapping is announced as a stack.
#include "stack_pool.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>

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

// Enough for the deepest region of the largest screen with the smallest stacks that the
// recursive fills ask for; a request beyond it is answered like a failed mapping.
constexpr std::size_t maxStacks = 4096;
constexpr std::size_t maxFibers = 8;

// The other side of a switch, as AddressSanitizer wants it told.
struct SwitchNotes {
#ifdef FESTO_FIBER_ANNOTATIONS
    void* fakeStack = nullptr;
    const void* bottom = nullptr;
    std::size_t size = 0;
#endif
};

// A line of control: the stacks of its runOnStack calls (and a fiber's own), innermost last.
struct Strand {
    std::array<const Stack*, maxStacks> chain{};
    std::size_t depth = 0;
};

// One call of runOnStack that has not returned yet.
struct Call {
    ucontext_t caller{};
    ucontext_t callee{};
    void (*body)(void*) = nullptr;
    void* arg = nullptr;
    SwitchNotes notes;
};

struct Fiber {
    Stack* stack = nullptr;
    ucontext_t context{};
    ucontext_t resumer{};
    void (*body)(void*) = nullptr;
    void* arg = nullptr;
    bool finished = false;
    Strand strand;
    SwitchNotes own, resumerNotes;
};

std::array<Stack, maxStacks> stacks;
std::size_t stackCount = 0;

Strand mainStrand;
Strand* strand = &mainStrand;  // the line of control running now
std::array<Fiber, maxFibers> fibers;
std::size_t fiberCount = 0;
Fiber* currentFiber = nullptr;
Call* enteringCall = nullptr;    // the call that enterCall is about to run
Fiber* enteringFiber = nullptr;  // the fiber that enterFiber is about to run

std::size_t pageSize() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

// A free stack of at least `bytes`, the smallest that fits, else a new mapping; null if none.
// Kept out of the callers, whose getcontext returns twice.
[[gnu::noinline]] Stack* acquireStack(std::size_t bytes) {
    Stack* best = nullptr;
    for (std::size_t i = 0; i < stackCount; ++i) {
        Stack& s = stacks[i];
        if (!s.inUse && s.base && s.size >= bytes && (!best || s.size < best->size)) best = &s;
    }
    if (!best) {
        const std::size_t page = pageSize();
        if (bytes > SIZE_MAX - 2 * page) return nullptr;
        Stack* slot = nullptr;
        for (std::size_t i = 0; i < stackCount && !slot; ++i)
            if (!stacks[i].base) slot = &stacks[i];
        if (!slot && stackCount == maxStacks) return nullptr;
        const std::size_t size = (bytes + page - 1) / page * page;
        void* mapping =
            ::mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapping == MAP_FAILED) return nullptr;
        if (::mprotect(mapping, page, PROT_NONE) != 0) {
            ::munmap(mapping, size + page);
            return nullptr;
        }
        best = slot ? slot : &stacks[stackCount++];
        best->base = static_cast<char*>(mapping) + page;
        best->size = size;
        (void)VALGRIND_STACK_REGISTER(best->base, best->base + size);
    }
    best->inUse = true;
    return best;
}

// Before a switch to the stack at bottom, `size` bytes; `self` keeps what AddressSanitizer
// needs to come back to this one (null: this stack is left for good).
void leaving(SwitchNotes* self, const void* bottom, std::size_t size) {
#ifdef FESTO_FIBER_ANNOTATIONS
    __sanitizer_start_switch_fiber(self ? &self->fakeStack : nullptr, bottom, size);
#else
    (void)self, (void)bottom, (void)size;
#endif
}

void leavingFor(SwitchNotes* self, const Stack& to) { leaving(self, to.base, to.size); }

#ifdef FESTO_FIBER_ANNOTATIONS
void leavingFor(SwitchNotes* self, const SwitchNotes& to) { leaving(self, to.bottom, to.size); }
#else
void leavingFor(SwitchNotes* self, const SwitchNotes&) { leaving(self, nullptr, 0); }
#endif

// A suspended fiber's stack holds pointers (a fill's container) that the leak checker must see
// when the program ends from another stack.
void watchStack(const Stack& stack, bool watch) {
#ifdef FESTO_FIBER_ANNOTATIONS
    if (watch) __lsan_register_root_region(stack.base, stack.size);
    else __lsan_unregister_root_region(stack.base, stack.size);
#else
    (void)stack, (void)watch;
#endif
}

// After a switch: `self` is what was saved when this stack was left (none: entered afresh),
// `from` learns the stack just left, which is kept visible to the leak checker.
void arrived(SwitchNotes* self, SwitchNotes* from) {
#ifdef FESTO_FIBER_ANNOTATIONS
    __sanitizer_finish_switch_fiber(self ? self->fakeStack : nullptr, from ? &from->bottom : nullptr,
                                    from ? &from->size : nullptr);
    if (from) __lsan_register_root_region(from->bottom, from->size);
#else
    (void)self, (void)from;
#endif
}

void forget(const SwitchNotes& from) {
#ifdef FESTO_FIBER_ANNOTATIONS
    __lsan_unregister_root_region(from.bottom, from.size);
#else
    (void)from;
#endif
}

void enterCall() {
    Call& call = *enteringCall;
    arrived(nullptr, &call.notes);
    call.body(call.arg);
    forget(call.notes);
    leavingFor(nullptr, call.notes);
    // Returning resumes call.caller through uc_link.
}

void enterFiber() {
    Fiber& fiber = *enteringFiber;
    arrived(nullptr, &fiber.resumerNotes);
    fiber.body(fiber.arg);
    fiber.finished = true;
    forget(fiber.resumerNotes);
    leavingFor(nullptr, fiber.resumerNotes);
    // Returning resumes fiber.resumer through uc_link.
}

bool prepare(ucontext_t& context, const Stack& stack, ucontext_t* link, void (*entry)()) {
    if (::getcontext(&context) != 0) return false;
    context.uc_stack.ss_sp = stack.base;
    context.uc_stack.ss_size = stack.size;
    context.uc_link = link;
    makecontext(&context, entry, 0);
    return true;
}

}  // namespace

bool runOnStack(std::size_t bytes, void (*body)(void*), void* arg) {
    if (strand->depth == maxStacks) return false;
    Stack* stack = acquireStack(bytes);
    if (!stack) return false;
    Call call;
    if (!prepare(call.callee, *stack, &call.caller, enterCall)) {
        stack->inUse = false;
        return false;
    }
    call.body = body;
    call.arg = arg;
    enteringCall = &call;
    Strand& mine = *strand;
    mine.chain[mine.depth++] = stack;
    SwitchNotes callerNotes;
    leavingFor(&callerNotes, *stack);
    swapcontext(&call.caller, &call.callee);
    arrived(&callerNotes, nullptr);
    --mine.depth;
    stack->inUse = false;
    return true;
}

// Out of line, so that the frame it measures is always its own, one call below the asker's:
// inlined (link-time optimisation does it for some callers and not others), it would measure
// whichever frame it landed in.
[[gnu::noinline]] std::size_t stackRoomLeft() {
    if (strand->depth == 0) return 0;
    const Stack& stack = *strand->chain[strand->depth - 1];
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const auto base = reinterpret_cast<std::uintptr_t>(stack.base);
    return here > base ? here - base : 0;
}

int fiberStart(std::size_t bytes, void (*body)(void*), void* arg) {
    std::size_t slot = 0;  // an ended fiber's place, else a new one
    while (slot < fiberCount && !fibers[slot].finished) ++slot;
    if (slot == maxFibers) return -1;
    Stack* stack = acquireStack(bytes);
    if (!stack) return -1;
    Fiber& fiber = fibers[slot];
    fiber = Fiber{};
    if (!prepare(fiber.context, *stack, &fiber.resumer, enterFiber)) {
        stack->inUse = false;
        return -1;
    }
    fiber.stack = stack;
    fiber.body = body;
    fiber.arg = arg;
    fiber.strand.chain[fiber.strand.depth++] = stack;
    watchStack(*stack, true);
    if (slot == fiberCount) ++fiberCount;
    return static_cast<int>(slot);
}

bool fiberResume(int fiberId) {
    const int id = fiberId;
    if (id < 0 || static_cast<std::size_t>(id) >= fiberCount || currentFiber) return false;
    Fiber& fiber = fibers[static_cast<std::size_t>(id)];
    if (fiber.finished) return false;
    enteringFiber = &fiber;
    currentFiber = &fiber;
    strand = &fiber.strand;
    SwitchNotes resumerSelf;
    leavingFor(&resumerSelf, *fiber.strand.chain[fiber.strand.depth - 1]);
    swapcontext(&fiber.resumer, &fiber.context);
    arrived(&resumerSelf, nullptr);
    strand = &mainStrand;
    currentFiber = nullptr;
    if (fiber.finished) {
        watchStack(*fiber.stack, false);
        fiber.stack->inUse = false;
        return false;
    }
    return true;
}

void fiberYield() {
    Fiber* fiber = currentFiber;
    if (!fiber) return;
    forget(fiber->resumerNotes);
    leavingFor(&fiber->own, fiber->resumerNotes);
    swapcontext(&fiber->context, &fiber->resumer);
    arrived(&fiber->own, &fiber->resumerNotes);
}

void releaseIdleStacks() {
    const std::size_t page = pageSize();
    for (std::size_t i = 0; i < stackCount; ++i) {
        Stack& s = stacks[i];
        if (s.inUse || !s.base) continue;
        ::munmap(s.base - page, s.size + page);
        s = Stack{};  // a free slot: chains point into this array, so nothing moves
    }
}

void releaseFibers() {
    if (currentFiber) return;
    for (std::size_t i = 0; i < fiberCount; ++i)
        if (!fibers[i].finished) {
            watchStack(*fibers[i].stack, false);
            fibers[i].stack->inUse = false;
        }
    fiberCount = 0;
}
