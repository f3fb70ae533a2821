// heap_count.cpp - malloc and relatives, forwarded to glibc and recorded while counting.
//
// Replacing these symbols in the executable makes every shared library use them too; the
// benchmarks are therefore never built with the sanitizers, which replace them as well.
// operator new and delete are replaced too, and go to glibc directly: the fills' nodes then
// pass through as many calls as in the program itself (operator new, then glibc's malloc),
// plus one load of the counting flag.
#include "heap_count.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <unordered_map>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
void __libc_free(void* block);
}

namespace {
// The record of live blocks allocates from glibc directly, never through the wrappers below.
template <class T>
struct GlibcAllocator {
    using value_type = T;
    GlibcAllocator() = default;
    template <class U>
    GlibcAllocator(const GlibcAllocator<U>&) {}
    T* allocate(std::size_t n) {
        void* p = __libc_malloc(n * sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { __libc_free(p); }
    template <class U>
    bool operator==(const GlibcAllocator<U>&) const {
        return true;
    }
};

using BlockSizes = std::unordered_map<void*, std::size_t, std::hash<void*>, std::equal_to<void*>,
                                      GlibcAllocator<std::pair<void* const, std::size_t>>>;

// Read on every call without the lock, so that the timed runs pay one load for it.
std::atomic<bool> counting{false};
// A library may allocate on a thread of its own.
std::mutex recordLock;
BlockSizes* liveBlocks = nullptr;  // made on the first heapCountStart, never destroyed
std::size_t liveBytes = 0, peakBytes = 0, peakBlocks = 0, handedOut = 0;

void noteAllocated(void* block, std::size_t size) {
    if (block == nullptr || !counting.load(std::memory_order_relaxed)) return;
    const std::lock_guard<std::mutex> hold(recordLock);
    if (!counting.load(std::memory_order_relaxed)) return;
    (*liveBlocks)[block] = size;
    liveBytes += size;
    ++handedOut;
    if (liveBytes > peakBytes) peakBytes = liveBytes;
    if (liveBlocks->size() > peakBlocks) peakBlocks = liveBlocks->size();
}

// A block from before heapCountStart is not on record: freeing it changes nothing here.
void noteFreed(void* block) {
    if (block == nullptr || !counting.load(std::memory_order_relaxed)) return;
    const std::lock_guard<std::mutex> hold(recordLock);
    if (!counting.load(std::memory_order_relaxed)) return;
    const auto it = liveBlocks->find(block);
    if (it == liveBlocks->end()) return;
    liveBytes -= it->second;
    liveBlocks->erase(it);
}

void* allocated(void* block, std::size_t size) {
    noteAllocated(block, size);
    return block;
}

bool validAlignment(std::size_t alignment) { return alignment >= sizeof(void*) && (alignment & (alignment - 1)) == 0; }
}  // namespace

void heapCountStart() {
    const std::lock_guard<std::mutex> hold(recordLock);
    if (liveBlocks == nullptr) liveBlocks = new (__libc_malloc(sizeof(BlockSizes))) BlockSizes();
    liveBlocks->clear();
    liveBytes = peakBytes = peakBlocks = handedOut = 0;
    counting.store(true, std::memory_order_relaxed);
}

HeapPeak heapCountStop() {
    const std::lock_guard<std::mutex> hold(recordLock);
    counting.store(false, std::memory_order_relaxed);
    return HeapPeak{peakBytes, peakBlocks, handedOut};
}

extern "C" {
void* malloc(std::size_t size) noexcept { return allocated(__libc_malloc(size), size); }
void* calloc(std::size_t count, std::size_t size) noexcept {
    return allocated(__libc_calloc(count, size), count * size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    return allocated(__libc_memalign(alignment, size), size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return allocated(__libc_memalign(alignment, size), size);
}
void* valloc(std::size_t size) noexcept { return allocated(__libc_valloc(size), size); }
void* pvalloc(std::size_t size) noexcept { return allocated(__libc_pvalloc(size), size); }

void free(void* block) noexcept {
    noteFreed(block);
    __libc_free(block);
}

void* realloc(void* block, std::size_t size) noexcept {
    void* moved = __libc_realloc(block, size);
    // A failed realloc leaves the old block in place; a realloc to 0 frees it.
    if (moved == nullptr && size != 0) return nullptr;
    noteFreed(block);
    return allocated(moved, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept {
    if (!validAlignment(alignment)) return EINVAL;
    void* block = __libc_memalign(alignment, size);
    if (block == nullptr) return ENOMEM;
    *result = allocated(block, size);
    return 0;
}
}

// The unaligned forms; the aligned ones stay libstdc++'s, which call aligned_alloc and free above.
void* operator new(std::size_t size) {
    for (;;) {
        if (void* block = __libc_malloc(size == 0 ? 1 : size)) return allocated(block, size);
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void* operator new[](std::size_t size) { return ::operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }

void operator delete(void* block) noexcept {
    noteFreed(block);
    __libc_free(block);
}

void operator delete[](void* block) noexcept { ::operator delete(block); }
void operator delete(void* block, std::size_t) noexcept { ::operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { ::operator delete(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { ::operator delete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { ::operator delete(block); }
