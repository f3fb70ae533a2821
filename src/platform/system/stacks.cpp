// stacks.cpp - runOnStack and fibers: stacks of our own, switched to with Boost.Context on the
// calling thread.
//
// A deep recursion (a recursive fill nests once per pixel, millions of levels on a large
// screen) needs far more stack than the thread has. Each stack here is an anonymous mapping,
// committed lazily (only the pages a recursion touches take memory), with a guard page below
// it, so that an overflow stops at an unmapped page instead of running into other memory.
// Everything (the window, the keys) stays on the one thread: a body is entered as a
// boost::context::fiber on such a stack, and its end switches back to the caller. A switch
// saves and restores a few registers and makes no system call.
//
// Stacks are kept once mapped and handed out again to later calls, so a fill that runs again
// does not fault its pages in afresh. runOnStack calls nest: a body may ask for a further stack
// (the recursive fills continue on a new one when theirs runs low), and each call's stack stays
// in use until that call returns. A fiber is a body that runs by turns with the main line of
// control: fiberResume runs it until it yields or ends, and a yield from deep inside its nested
// runOnStack calls comes back there. Each line of control (the main one, each fiber) has its own
// chain of runOnStack calls, so stackRoomLeft answers for the one running.
//
// A suspended context is never destroyed as a C++ object: Boost would unwind its stack with an
// exception, and the program may end (exit, from another stack) while fibers are suspended.
// Forgetting one just hands its stack back.
//
// Under AddressSanitizer every switch is announced to it, and the stacks a switch leaves are
// registered with the leak checker (a program end from another stack still finds the pointers
// they hold). Under valgrind each mapping is announced as a stack.
#include "stack_pool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <boost/context/fiber.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "stack_shelf.h"
#include "stacks.h"

#if defined(FESTO_SANITIZE) || defined(__SANITIZE_ADDRESS__)
#define FESTO_FIBER_ANNOTATIONS 1
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define VALGRIND_STACK_REGISTER(start, end) 0U
#endif

namespace {

namespace context = boost::context;

struct Stack {
    char* base = nullptr;  // lowest usable byte, just above the guard page
    std::size_t size = 0;
    bool inUse = false;
};

// Enough for the deepest region of the largest screen with the smallest stacks that the
// recursive fills ask for; a request beyond it is answered like a failed mapping.
constexpr std::size_t maxStacks = 4096;
constexpr std::size_t maxFibers = 8;

// Boost.Context's stack allocator over a kept stack: the fiber's end hands it back.
struct KeptStack {
    Stack* stack;
    context::stack_context allocate() const {
        context::stack_context c;
        c.size = stack->size;
        c.sp = stack->base + stack->size;
        return c;
    }
    void deallocate(context::stack_context&) const noexcept { stack->inUse = false; }
};

// A suspended context that is never destroyed (see the file's comment).
class Suspended {
public:
    Suspended() { new (storage_) context::fiber(); }
    context::fiber& get() { return *std::launder(reinterpret_cast<context::fiber*>(storage_)); }
    void forget() { new (storage_) context::fiber(); }

private:
    alignas(context::fiber) unsigned char storage_[sizeof(context::fiber)];
};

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

struct Fiber {
    Stack* stack = nullptr;
    void (*body)(void*) = nullptr;
    void* arg = nullptr;
    bool finished = false;
    Suspended top;      // where it goes on: its innermost context, while it is suspended
    Suspended resumer;  // the main line, while the fiber runs
    Strand strand;
    SwitchNotes own, resumerNotes;
};

// Everything here is the thread's: its stacks, its fibers, the line of control running now.
struct Stacks {
    StackShelf<Stack, maxStacks> shelf;
    Strand mainStrand;
    Strand* strand = &mainStrand;
    FiberShelf<Fiber, maxFibers> fibers;
    Fiber* currentFiber = nullptr;
};
// Nothing in it is destroyed at exit (a suspended context is raw storage), so a program end
// from a fiber's stack still runs on these records.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): a stack switch hands nothing over but this
Stacks kept;

std::size_t pageSize() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

// A new mapping into `slot`, of at least `bytes`, with a guard page below it.
bool mapStack(Stack& slot, std::size_t bytes) {
    const std::size_t page = pageSize();
    if (bytes > SIZE_MAX - 2 * page) return false;
    const std::size_t size = (bytes + page - 1) / page * page;
    void* mapping =
        ::mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) return false;
    if (::mprotect(mapping, page, PROT_NONE) != 0) {
        ::munmap(mapping, size + page);
        return false;
    }
    slot.base = static_cast<char*>(mapping) + page;
    slot.size = size;
    (void)VALGRIND_STACK_REGISTER(slot.base, slot.base + size);
    return true;
}

// A free stack of at least `bytes`, the smallest that fits, else a new mapping; null if none.
Stack* acquireStack(std::size_t bytes) { return kept.shelf.acquire(bytes, mapStack); }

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

// One call of runOnStack: the body runs on its stack, then the caller goes on.
struct Call {
    void (*body)(void*);
    void* arg;
    SwitchNotes callerNotes;  // the caller's stack, as the callee learns it
};

context::fiber enterCall(Call& call, context::fiber&& caller) {
    arrived(nullptr, &call.callerNotes);
    call.body(call.arg);
    forget(call.callerNotes);
    leavingFor(nullptr, call.callerNotes);
    return std::move(caller);
}

context::fiber enterFiber(Fiber& fiber, context::fiber&& resumer) {
    fiber.resumer.get() = std::move(resumer);
    arrived(nullptr, &fiber.resumerNotes);
    fiber.body(fiber.arg);
    fiber.finished = true;
    forget(fiber.resumerNotes);
    leavingFor(nullptr, fiber.resumerNotes);
    return std::move(fiber.resumer.get());
}

}  // namespace

bool runOnStack(std::size_t bytes, void (*body)(void*), void* arg) {
    Strand& mine = *kept.strand;
    if (mine.depth == maxStacks) return false;
    Stack* stack = acquireStack(bytes);
    if (!stack) return false;
    Call call{body, arg, {}};
    mine.chain[mine.depth++] = stack;
    context::fiber callee(std::allocator_arg, KeptStack{stack},
                          [&call](context::fiber&& caller) { return enterCall(call, std::move(caller)); });
    SwitchNotes self;
    leavingFor(&self, *stack);
    callee = std::move(callee).resume();  // back when the body has returned: nothing left to destroy
    arrived(&self, nullptr);
    --mine.depth;
    return true;
}

// Out of line, so that the frame it measures is always its own, one call below the asker's.
[[gnu::noinline]] std::size_t stackRoomLeft() {
    const Strand& mine = *kept.strand;
    if (mine.depth == 0) return 0;
    const Stack& stack = *mine.chain[mine.depth - 1];
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const auto base = reinterpret_cast<std::uintptr_t>(stack.base);
    return here > base ? here - base : 0;
}

int fiberStart(std::size_t bytes, void (*body)(void*), void* arg) {
    std::size_t slot = 0;  // an ended fiber's place, else a new one
    Fiber* placed = kept.fibers.place(slot);
    if (!placed) return -1;
    Stack* stack = acquireStack(bytes);
    if (!stack) return -1;
    Fiber& fiber = *placed;
    fiber.stack = stack;
    fiber.body = body;
    fiber.arg = arg;
    fiber.finished = false;
    fiber.resumer.forget();
    fiber.strand.depth = 0;
    fiber.strand.chain[fiber.strand.depth++] = stack;
    fiber.own = fiber.resumerNotes = SwitchNotes{};
    fiber.top.get() = context::fiber(std::allocator_arg, KeptStack{stack}, [&fiber](context::fiber&& resumer) {
        return enterFiber(fiber, std::move(resumer));
    });
    watchStack(*stack, true);
    kept.fibers.started(slot);
    return static_cast<int>(slot);
}

bool fiberResume(int id) {
    Fiber* found = kept.fibers.find(id);
    if (!found || kept.currentFiber) return false;
    Fiber& fiber = *found;
    if (fiber.finished) return false;
    kept.currentFiber = &fiber;
    kept.strand = &fiber.strand;
    SwitchNotes self;
    leavingFor(&self, *fiber.strand.chain[fiber.strand.depth - 1]);
    fiber.top.get() = std::move(fiber.top.get()).resume();
    arrived(&self, nullptr);
    kept.strand = &kept.mainStrand;
    kept.currentFiber = nullptr;
    if (fiber.finished) {
        watchStack(*fiber.stack, false);
        return false;
    }
    return true;
}

void fiberYield() {
    Fiber* fiber = kept.currentFiber;
    if (!fiber) return;
    forget(fiber->resumerNotes);
    leavingFor(&fiber->own, fiber->resumerNotes);
    fiber->resumer.get() = std::move(fiber->resumer.get()).resume();
    arrived(&fiber->own, &fiber->resumerNotes);
}

namespace {
// The frames left on an abandoned stack never return, so AddressSanitizer's notes of them
// (their red zones) are wiped before the stack is used again.
void wipeFrames(const Stack& stack) {
#ifdef FESTO_FIBER_ANNOTATIONS
    __asan_unpoison_memory_region(stack.base, stack.size);
#else
    (void)stack;
#endif
}

// Every stack of its chain is handed back: the suspended calls on them never return.
void giveUp(Fiber& fiber) {
    watchStack(*fiber.stack, false);
    for (std::size_t d = 0; d < fiber.strand.depth; ++d) {
        auto* stack = const_cast<Stack*>(fiber.strand.chain[d]);
        wipeFrames(*stack);
        stack->inUse = false;
    }
    fiber.top.forget();
    fiber.resumer.forget();
    fiber.finished = true;
}
}  // namespace

void fiberAbandon(int id) {
    Fiber* found = kept.fibers.find(id);
    if (found && !kept.currentFiber && !found->finished) giveUp(*found);
}

void releaseIdleStacks() {
    kept.shelf.releaseIdle([page = pageSize()](const Stack& s) { ::munmap(s.base - page, s.size + page); });
}

void releaseFibers() {
    if (!kept.currentFiber) kept.fibers.releaseAll(giveUp);
}
