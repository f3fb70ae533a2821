// stacks_web.cpp - runOnStack and fibers in the browser page: emscripten's fibers, on Asyncify.
//
// The page's counterpart of stacks.cpp, with the same interface (stacks.h). In WebAssembly a
// call's locals live on the engine's own call stack, which the page cannot switch and which
// holds fewer than twenty thousand small levels; the data stack in linear memory holds only
// what a frame keeps in memory. An emscripten fiber has both of its own: a data stack and an
// Asyncify buffer, into which a switch away unwinds the engine's frames (and from which a
// switch back rewinds them). So a body entered on a new fiber starts on an empty engine stack,
// and a deep recursion that continues on a further stack every few thousand levels (deep_stack.h
// counts them in the page) nests as deep as the fibers' memory allows.
//
// runOnStack enters its body on a fiber whose end switches back to its caller; a fiber of the
// race is one whose yields switch to the main line and whose resumes switch to the innermost
// context of its own chain. A fiber's entry never returns (emscripten's rule): at its end it
// switches away for good and its record is used again. Stacks and buffers are kept for later
// calls, as natively.
#include <emscripten/fiber.h>
#include <emscripten/stack.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "stack_pool.h"
#include "stack_shelf.h"
#include "stacks.h"

namespace {

// Room for the engine's frames of one stack's levels as Asyncify saves them, and for the main
// line's. A sleep inside a fiber unwinds into a buffer of -sASYNCIFY_STACK_SIZE (cmake/web.cmake),
// which must hold as much.
constexpr std::size_t asyncifyBytes = std::size_t{1} << 20;
constexpr std::size_t maxStacks = 256;
constexpr std::size_t maxFibers = 8;

struct Stack {
    char* base = nullptr;  // the data stack's lowest byte
    std::size_t size = 0;
    char* asyncify = nullptr;
    bool inUse = false;
    emscripten_fiber_t context{};
};

// A line of control: the stacks of its runOnStack calls (and a fiber's own), innermost last,
// and the context it runs in now.
struct Strand {
    std::array<Stack*, maxStacks> chain{};
    std::size_t depth = 0;
    emscripten_fiber_t* innermost = nullptr;
};

struct Fiber {
    Stack* stack = nullptr;
    void (*body)(void*) = nullptr;
    void* arg = nullptr;
    bool finished = true;
    Strand strand;
};

struct Stacks {
    StackShelf<Stack, maxStacks> shelf;
    emscripten_fiber_t mainContext{};
    char* mainAsyncify = nullptr;
    Strand mainStrand;
    Strand* strand = &mainStrand;
    FiberShelf<Fiber, maxFibers> fibers;
    Fiber* currentFiber = nullptr;
};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): a stack switch hands nothing over but this
Stacks keptOnThePage;

// The main line's context, made from the running one at the first switch.
void ensureMainContext() {
    if (keptOnThePage.mainStrand.innermost) return;
    keptOnThePage.mainAsyncify = static_cast<char*>(std::malloc(asyncifyBytes));
    emscripten_fiber_init_from_current_context(&keptOnThePage.mainContext, keptOnThePage.mainAsyncify, asyncifyBytes);
    keptOnThePage.mainStrand.innermost = &keptOnThePage.mainContext;
}

// A new stack into `slot`, of at least `bytes`, with its Asyncify buffer.
bool makeStack(Stack& slot, std::size_t bytes) {
    const std::size_t size = (bytes + 15) / 16 * 16;
    char* base = static_cast<char*>(std::aligned_alloc(16, size));
    char* asyncify = static_cast<char*>(std::malloc(asyncifyBytes));
    if (!base || !asyncify) {
        std::free(base);
        std::free(asyncify);
        return false;
    }
    slot.base = base;
    slot.size = size;
    slot.asyncify = asyncify;
    return true;
}

// A free stack of at least `bytes`, the smallest that fits, else a new one; null if none.
Stack* acquireStack(std::size_t bytes) { return keptOnThePage.shelf.acquire(bytes, makeStack); }

// One call of runOnStack: the body runs on its stack, then the caller goes on.
struct Call {
    void (*body)(void*);
    void* arg;
    Stack* stack;
    emscripten_fiber_t* caller;
};

void enterCall(void* arg) {
    Call& call = *static_cast<Call*>(arg);
    call.body(call.arg);
    emscripten_fiber_swap(&call.stack->context, call.caller);  // never comes back
}

void enterFiber(void* arg) {
    Fiber& fiber = *static_cast<Fiber*>(arg);
    fiber.body(fiber.arg);
    fiber.finished = true;
    emscripten_fiber_swap(&fiber.stack->context, keptOnThePage.mainStrand.innermost);  // never comes back
}

}  // namespace

bool runOnStack(std::size_t bytes, void (*body)(void*), void* arg) {
    ensureMainContext();
    Strand& mine = *keptOnThePage.strand;
    if (mine.depth == maxStacks) return false;
    Stack* stack = acquireStack(bytes);
    if (!stack) return false;
    Call call{body, arg, stack, mine.innermost};
    emscripten_fiber_init(&stack->context, enterCall, &call, stack->base, stack->size, stack->asyncify, asyncifyBytes);
    mine.chain[mine.depth++] = stack;
    mine.innermost = &stack->context;
    emscripten_fiber_swap(call.caller, &stack->context);  // back when the body has returned
    mine.innermost = call.caller;
    --mine.depth;
    stack->inUse = false;
    return true;
}

std::size_t stackRoomLeft() {
    const Strand& mine = *keptOnThePage.strand;
    if (mine.depth == 0) return 0;
    const Stack& stack = *mine.chain[mine.depth - 1];
    const std::uintptr_t here = emscripten_stack_get_current();
    const auto base = reinterpret_cast<std::uintptr_t>(stack.base);
    return here > base ? here - base : 0;
}

int fiberStart(std::size_t bytes, void (*body)(void*), void* arg) {
    ensureMainContext();
    std::size_t slot = 0;  // an ended fiber's place, else a new one
    Fiber* placed = keptOnThePage.fibers.place(slot);
    if (!placed) return -1;
    Stack* stack = acquireStack(bytes);
    if (!stack) return -1;
    Fiber& fiber = *placed;
    fiber.stack = stack;
    fiber.body = body;
    fiber.arg = arg;
    fiber.finished = false;
    fiber.strand.depth = 0;
    fiber.strand.chain[fiber.strand.depth++] = stack;
    fiber.strand.innermost = &stack->context;
    emscripten_fiber_init(&stack->context, enterFiber, &fiber, stack->base, stack->size, stack->asyncify,
                          asyncifyBytes);
    keptOnThePage.fibers.started(slot);
    return static_cast<int>(slot);
}

bool fiberResume(int id) {
    Fiber* found = keptOnThePage.fibers.find(id);
    if (!found || keptOnThePage.currentFiber) return false;
    Fiber& fiber = *found;
    if (fiber.finished) return false;
    keptOnThePage.currentFiber = &fiber;
    keptOnThePage.strand = &fiber.strand;
    emscripten_fiber_swap(keptOnThePage.mainStrand.innermost, fiber.strand.innermost);
    keptOnThePage.strand = &keptOnThePage.mainStrand;
    keptOnThePage.currentFiber = nullptr;
    if (fiber.finished) {
        fiber.stack->inUse = false;
        return false;
    }
    return true;
}

void fiberYield() {
    Fiber* fiber = keptOnThePage.currentFiber;
    if (!fiber) return;
    emscripten_fiber_swap(fiber->strand.innermost, keptOnThePage.mainStrand.innermost);
}

void releaseIdleStacks() {
    keptOnThePage.shelf.releaseIdle([](const Stack& s) {
        std::free(s.base);
        std::free(s.asyncify);
    });
}

namespace {
// The fiber never runs again: its stacks are handed back as they are.
void giveUp(Fiber& fiber) {
    for (std::size_t d = 0; d < fiber.strand.depth; ++d) fiber.strand.chain[d]->inUse = false;
    fiber.finished = true;
}
}  // namespace

void fiberAbandon(int id) {
    Fiber* found = keptOnThePage.fibers.find(id);
    if (found && !keptOnThePage.currentFiber && !found->finished) giveUp(*found);
}

void releaseFibers() {
    if (!keptOnThePage.currentFiber) keptOnThePage.fibers.releaseAll(giveUp);
}
