// node_memory.cpp - nodes carved from blocks of the heap, with a switch that makes requests fail
// on purpose.
//
// A heap allocation per node costs more than the rest of a fill step, so nodes come from blocks
// of about 4 KiB instead: a request takes the most recently released node, or the next unused
// one of the newest block, or a new block from the heap. Every request and release is still one
// node, in the order the containers make them; when the last node in use is released, every
// block goes back to the heap, so no memory is held while the containers are empty. Under
// AddressSanitizer a node that is not in use is poisoned, so a use after its release is still
// caught as it would be with a heap node of its own.
#include "node_memory.h"

#include <cstddef>
#include <cstdlib>

#include "program_end.h"

#if defined(FESTO_SANITIZE) || defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define FESTO_POISON(address, bytes) __asan_poison_memory_region((address), (bytes))
#define FESTO_UNPOISON(address, bytes) __asan_unpoison_memory_region((address), (bytes))
#else
#define FESTO_POISON(address, bytes) ((void)(address), (void)(bytes))
#define FESTO_UNPOISON(address, bytes) ((void)(address), (void)(bytes))
#endif

namespace {
constexpr std::size_t nodesPerBlock = (4096 - sizeof(void*)) / sizeof(PointNode);

struct NodeBlock {
    NodeBlock* older;  // the block allocated before this one; null for the first
    PointNode nodes[nodesPerBlock];
};

// The heap's blocks of nodes and the switch, program-wide like the heap they stand for.
struct NodePool {
    long requestsLeft = -1;  // requests still to be met before failing on purpose; < 0: no limit
    NodeFailure failureMode = NodeFailure::halt;
    long inUse = 0;
    long requestsMade = 0;
    NodeBlock* newestBlock = nullptr;
    std::size_t blocksHeld = 0;
    std::size_t unusedFrom = nodesPerBlock;  // nodes of newestBlock from here on were never handed out
    PointNode* released = nullptr;           // released nodes, linked through next, newest first
};
NodePool pool;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): the nodes' one allocator

// A node from the blocks held, or null when all of them are in use.
PointNode* takeHeldNode() {
    if (pool.released != nullptr) {
        PointNode* node = pool.released;
        FESTO_UNPOISON(node, sizeof(PointNode));
        pool.released = node->next;
        return node;
    }
    if (pool.unusedFrom == nodesPerBlock) return nullptr;
    PointNode* node = &pool.newestBlock->nodes[pool.unusedFrom++];
    FESTO_UNPOISON(node, sizeof(PointNode));
    return node;
}

// False when the heap has no memory for another block. malloc, not new: a failed new would
// end the run in the program's new-handler, which cannot name the request that failed.
bool addBlock() {
    auto* block = static_cast<NodeBlock*>(std::malloc(sizeof(NodeBlock)));
    if (block == nullptr) return false;
    FESTO_POISON(block->nodes, sizeof block->nodes);
    block->older = pool.newestBlock;
    pool.newestBlock = block;
    pool.unusedFrom = 0;
    ++pool.blocksHeld;
    return true;
}

void releaseAllBlocks() {
    while (pool.newestBlock != nullptr) {
        NodeBlock* older = pool.newestBlock->older;
        FESTO_UNPOISON(pool.newestBlock->nodes, sizeof pool.newestBlock->nodes);
        std::free(pool.newestBlock);
        pool.newestBlock = older;
    }
    pool.blocksHeld = 0;
    pool.unusedFrom = nodesPerBlock;
    pool.released = nullptr;
}
}  // namespace

namespace {
// A request that no node held free can meet (a fresh node of a new block, or the failure, on
// purpose or for want of memory), or any request while failures on purpose are due. Out of
// line, so that the common request stays a few instructions inline in the containers.
[[gnu::noinline]] PointNode* requestWithoutReleasedNode(const char* place) {
    PointNode* node = nullptr;
    if (pool.requestsLeft != 0) {
        node = takeHeldNode();
        if (node == nullptr && addBlock()) node = takeHeldNode();
    }
    if (node == nullptr) {
        if (pool.failureMode == NodeFailure::halt) runtimeError(exitOutOfMemory, place);
        return nullptr;
    }
    if (pool.requestsLeft > 0) --pool.requestsLeft;
    ++pool.inUse;
    return node;
}
}  // namespace

// The common requests inline: a node given back earlier, or else the next unused node of the
// newest block (a stack that grows takes most of its nodes that way).
PointNode* nodeRequest(const char* place) {
    ++pool.requestsMade;
    if (pool.requestsLeft >= 0) return requestWithoutReleasedNode(place);
    PointNode* node = pool.released;
    if (node != nullptr) {
        FESTO_UNPOISON(node, sizeof(PointNode));
        pool.released = node->next;
    } else {
        if (pool.unusedFrom == nodesPerBlock) return requestWithoutReleasedNode(place);
        node = &pool.newestBlock->nodes[pool.unusedFrom++];
        FESTO_UNPOISON(node, sizeof(PointNode));
    }
    ++pool.inUse;
    return node;
}

void nodeRelease(PointNode* node) {
    if (node == nullptr) return;
    node->next = pool.released;
    pool.released = node;
    FESTO_POISON(node, sizeof(PointNode));
    if (--pool.inUse == 0) releaseAllBlocks();
}

// With no failure on purpose due and a node held free, the request and its release would leave
// the pool as it was but for the count: the common probe, a few instructions. Otherwise they are
// made, so that a probe needing a block, or failing, does exactly what a request does.
bool nodeProbe(const char* place) {
    const bool nodeHeldFree = pool.released != nullptr || pool.unusedFrom < nodesPerBlock;
    if (pool.requestsLeft < 0 && nodeHeldFree) {
        ++pool.requestsMade;
        return true;
    }
    PointNode* node = nodeRequest(place);
    nodeRelease(node);
    return node != nullptr;
}

void nodesAbandon() {
    pool.inUse = 0;
    releaseAllBlocks();
}

void failNodeRequestsAfter(long n, NodeFailure mode) {
    pool.requestsLeft = n < 0 ? -1 : n;
    pool.failureMode = mode;
}

long nodesInUse() { return pool.inUse; }
long nodeRequests() { return pool.requestsMade; }
std::size_t nodeBytesHeld() { return pool.blocksHeld * sizeof(NodeBlock); }
