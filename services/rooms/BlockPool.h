#pragma once
#include <cstddef>

namespace bs {

// Memory blocks for ENet (its callbacks in beatstage-server): every packet, command and
// acknowledgement ENet makes is a small block, made and freed thousands of times a second per
// shard. Each thread keeps free lists by size class, so a block freed comes back to the next
// request of its size without the system allocator; only a miss (or a block past the largest
// class) reaches malloc, and those are what AllocationCount counts.
//
// A block always returns to the cache of the thread that made it. A block freed on another
// thread (a host destroyed after its shard's thread ended) goes onto that cache's lock-free
// return list, which its owner takes back when its own list of that size is empty. A thread
// that ends hands its cache to the next thread that starts, so caches never die and a late free
// always has somewhere to go. Each size class keeps at most a few MiB per cache; past that a
// freed block goes back to the system.
class BlockPool {
public:
    static void* Allocate(std::size_t size);  // nullptr only when the system has no memory left
    static void Free(void* block);            // any thread; nullptr is ignored

    // Gives back to the system the free blocks of the large classes (past kTrimFrom bytes: whole
    // messages and their reassembly, rare in play) that the calling thread's cache holds past
    // kTrimKeep bytes a class; the small ones the relay reuses all the time stay. Answers the
    // bytes given back.
    static std::size_t Trim();
    static constexpr std::size_t kTrimFrom = 2048;
    static constexpr std::size_t kTrimKeep = 64 * 1024;

    // Free blocks the calling thread's cache holds of the size class that `size` falls in (tests).
    static std::size_t CachedOnThisThread(std::size_t size);
};

}  // namespace bs
