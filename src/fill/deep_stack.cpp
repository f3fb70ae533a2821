// deep_stack.cpp - mmap'd stacks entered with swapcontext, announced to AddressSanitizer.
#include "deep_stack.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graph.h"
#include "runtime.h"

#if defined(FESTO_SANITIZE) || defined(__SANITIZE_ADDRESS__)
#define FESTO_FIBER_ANNOTATIONS 1
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif

// Under valgrind the mapping is announced as a stack, so the switches are not taken for wild
// stack-pointer moves; measureUse reads words below the returned stack pointer, which memcheck
// has marked as no longer accessible, so they are marked readable first.
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#include <valgrind/valgrind.h>
#else
#define VALGRIND_STACK_REGISTER(start, end) 0U
#define VALGRIND_STACK_DEREGISTER(id) ((void)(id))
#define VALGRIND_MAKE_MEM_DEFINED(address, bytes) ((void)(address), (void)(bytes))
#endif

namespace {
// Room below the deepest level for what it calls: a pace that presents the screen through the
// window system, or a program end (exit handlers, screenshot writing) from the deepest level.
constexpr std::size_t headroomBytes = std::size_t{64} << 20;

ucontext_t callerContext;
ucontext_t deepContext;
void (*deepBody)(void*) = nullptr;
void* deepArg = nullptr;
std::size_t lastUsed = 0;

#ifdef FESTO_FIBER_ANNOTATIONS
void* callerFakeStack = nullptr;
const void* callerStackBottom = nullptr;
std::size_t callerStackSize = 0;
#endif

void enterDeepStack() {
#ifdef FESTO_FIBER_ANNOTATIONS
    __sanitizer_finish_switch_fiber(nullptr, &callerStackBottom, &callerStackSize);
    // A program end from here runs the leak check with this stack as the thread's stack;
    // the caller's stack still holds live pointers, so it must be scanned too.
    __lsan_register_root_region(callerStackBottom, callerStackSize);
#endif
    deepBody(deepArg);
#ifdef FESTO_FIBER_ANNOTATIONS
    __lsan_unregister_root_region(callerStackBottom, callerStackSize);
    // Null: this stack's fake frames are dropped, the stack will not be entered again.
    __sanitizer_start_switch_fiber(nullptr, callerStackBottom, callerStackSize);
#endif
    // Returning resumes callerContext through uc_link.
}

std::size_t pageSize() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

// The stack grows down from its top, over pages that are zero until touched: find the lowest
// resident page, then the lowest word written in it.
std::size_t measureUse(char* base, std::size_t size) {
    const std::size_t page = pageSize();
    const std::size_t pages = size / page;
    std::vector<unsigned char> resident(std::min<std::size_t>(pages, 4096));
    std::size_t lowest = pages;  // index of the lowest resident page found so far
    for (std::size_t end = pages; end > 0;) {
        const std::size_t start = end - std::min(end, resident.size());
        if (::mincore(base + start * page, (end - start) * page, resident.data()) != 0) break;
        std::size_t found = lowest;
        for (std::size_t i = end - start; i-- > 0;)
            if (resident[i] & 1) found = start + i;
        if (found == lowest) break;  // a chunk with nothing resident: below the deepest level
        lowest = found;
        end = start;
    }
    if (lowest == pages) return 0;
    const auto* word = reinterpret_cast<const std::uint64_t*>(base + lowest * page);
    const auto* top = reinterpret_cast<const std::uint64_t*>(base + size);
    while (word < top && *word == 0) ++word;
    return static_cast<std::size_t>(reinterpret_cast<const char*>(top) -
                                    reinterpret_cast<const char*>(word));
}
}  // namespace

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

void runOnDeepStack(std::size_t bytes, const char* place, void (*body)(void*), void* arg) {
    const std::size_t page = pageSize();
    const std::size_t size = (bytes + headroomBytes + page - 1) / page * page;
    void* mapping = ::mmap(nullptr, size + page, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) runtimeError(203, place);
    char* guard = static_cast<char*>(mapping);
    char* base = guard + page;
    // An overflow meets an unmapped page and stops there, instead of running into other memory.
    if (::mprotect(guard, page, PROT_NONE) != 0 || ::getcontext(&deepContext) != 0) {
        ::munmap(mapping, size + page);
        runtimeError(203, place);
    }
    deepContext.uc_stack.ss_sp = base;
    deepContext.uc_stack.ss_size = size;
    deepContext.uc_link = &callerContext;
    makecontext(&deepContext, enterDeepStack, 0);
    deepBody = body;
    deepArg = arg;
    const unsigned valgrindStack = VALGRIND_STACK_REGISTER(base, base + size);
#ifdef FESTO_FIBER_ANNOTATIONS
    __sanitizer_start_switch_fiber(&callerFakeStack, base, size);
#endif
    swapcontext(&callerContext, &deepContext);
#ifdef FESTO_FIBER_ANNOTATIONS
    __sanitizer_finish_switch_fiber(callerFakeStack, nullptr, nullptr);
#endif
    VALGRIND_STACK_DEREGISTER(valgrindStack);
    VALGRIND_MAKE_MEM_DEFINED(base, size);
    lastUsed = measureUse(base, size);
    ::munmap(mapping, size + page);
}

std::size_t deepStackUsed() { return lastUsed; }

namespace {
long nestingLimit = 0;
const char* nestingName = "";

struct RecursiveCall {
    RecursiveFill fill;
    std::int16_t x, y;
};

void enterRecursiveFill(void* arg) {
    const RecursiveCall& call = *static_cast<const RecursiveCall*>(arg);
    call.fill(call.x, call.y, 1);
}
}  // namespace

void runRecursiveFill(const char* name, RecursiveFill fill, std::int16_t x, std::int16_t y) {
    nestingLimit = enclosedRegionBound() + 1;
    nestingName = name;
    RecursiveCall call{fill, x, y};
    runOnDeepStack(static_cast<std::size_t>(nestingLimit) * deepLevelBytes, name, enterRecursiveFill, &call);
}

void checkNesting(long depth) {
    if (depth > nestingLimit) runtimeError(202, nestingName);
}
