// heap_count.h - the peak of heap bytes in use during one measured call.
//
// Who calls it: the benchmarks, around one untimed run of a fill or of the peer's flood fill.
// How: this program replaces malloc, free, their relatives and operator new and delete with
// thin wrappers over glibc's own allocator (__libc_malloc ...), so every allocation of the
// program and of the libraries it loads (the fills' nodes, OpenCV's buffers) passes here. While counting, each block
// is recorded with the size asked for, so the figures do not depend on the state of the heap;
// glibc's own overhead comes on top (a 16-byte PointNode occupies a 32-byte chunk). Outside
// counting the wrappers only forward: a node costs the timed runs one relaxed load more.
#pragma once

#include <cstddef>

struct HeapPeak {
    std::size_t bytes = 0;        // most bytes in use above the level at heapCountStart
    std::size_t blocks = 0;       // most blocks in use above that level
    std::size_t allocations = 0;  // blocks handed out while counting
};

void heapCountStart();
HeapPeak heapCountStop();
