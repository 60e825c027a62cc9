#include "services/rooms/BlockPool.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include "services/rooms/AllocationCount.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A block on a free list is poisoned past its link, so a use after free still trips the sanitizer.
#define BS_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define BS_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define BS_POISON(p, n) ((void)(p), (void)(n))
#define BS_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace bs {

namespace {

constexpr std::size_t kSmallest = 32;
constexpr std::size_t kClasses = 11;  // 32 bytes .. 32 KiB, doubling
constexpr std::size_t kLargest = kSmallest << (kClasses - 1);
constexpr uint32_t kDirect = 0xffffffff;     // past the largest class: straight to the system
constexpr std::size_t kKeepBytes = 4 << 20;  // per size class and cache

struct Cache;

// In front of every block, keeping the payload at malloc's alignment.
struct alignas(alignof(std::max_align_t)) Header {
    Cache* owner;
    uint32_t sizeClass;
};

struct FreeBlock {
    FreeBlock* next;
};

struct Cache {
    struct Class {
        FreeBlock* head = nullptr;  // the owning thread only
        std::size_t count = 0;
        std::atomic<FreeBlock*> returned{nullptr};  // pushed by other threads, taken whole by the owner
    };
    std::array<Class, kClasses> classes;
    Cache* nextIdle = nullptr;  // on the idle list while no thread holds it
    Cache* nextAll = nullptr;   // every cache ever made: keeps them (and their blocks) reachable
};

// Trivially destructible, so they outlive every thread and static destructor that frees late.
std::mutex idleMutex;
Cache* idleCaches = nullptr;
Cache* allCaches = nullptr;

thread_local Cache* current = nullptr;
thread_local bool threadEnded = false;  // after its cache went back: blocks are made direct

struct CacheHolder {
    ~CacheHolder() {
        if (!current) return;
        std::lock_guard lock(idleMutex);
        current->nextIdle = idleCaches;
        idleCaches = current;
        current = nullptr;
        threadEnded = true;
    }
};
thread_local CacheHolder holder;

Cache* Mine() {
    if (current || threadEnded) return current;
    {
        std::lock_guard lock(idleMutex);
        if (idleCaches) {
            current = idleCaches;
            idleCaches = current->nextIdle;
            current->nextIdle = nullptr;
        }
    }
    if (!current) {
        void* memory = std::malloc(sizeof(Cache));
        if (!memory) return nullptr;
        AllocationCount::Add();
        current = new (memory) Cache();
        std::lock_guard lock(idleMutex);
        current->nextAll = allCaches;
        allCaches = current;
    }
    (void)&holder;  // gives the thread its holder, which hands the cache back when the thread ends
    return current;
}

uint32_t ClassOf(std::size_t size) {
    std::size_t capacity = kSmallest;
    uint32_t c = 0;
    while (capacity < size) capacity <<= 1, ++c;
    return c;
}
constexpr std::size_t BytesOf(uint32_t sizeClass) {
    return kSmallest << sizeClass;
}

void* Payload(Header* h) {
    return h + 1;
}
Header* HeaderOf(void* block) {
    return static_cast<Header*>(block) - 1;
}

void* FromSystem(std::size_t bytes, Cache* owner, uint32_t sizeClass) {
    auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + bytes));
    if (!h) return nullptr;
    AllocationCount::Add();
    h->owner = owner;
    h->sizeClass = sizeClass;
    return Payload(h);
}

}  // namespace

void* BlockPool::Allocate(std::size_t size) {
    if (size > kLargest) return FromSystem(size, nullptr, kDirect);
    const uint32_t c = ClassOf(size);
    Cache* cache = Mine();
    if (!cache) return FromSystem(BytesOf(c), nullptr, kDirect);
    Cache::Class& list = cache->classes[c];
    if (!list.head) {
        // What other threads gave back; walked once to keep the count honest.
        list.head = list.returned.exchange(nullptr, std::memory_order_acquire);
        for (FreeBlock* b = list.head; b; b = b->next) {
            BS_UNPOISON(b, BytesOf(c));
            ++list.count;
        }
    }
    if (!list.head) return FromSystem(BytesOf(c), cache, c);
    FreeBlock* b = list.head;
    BS_UNPOISON(b, BytesOf(c));
    list.head = b->next;
    --list.count;
    return b;
}

void BlockPool::Free(void* block) {
    if (!block) return;
    Header* h = HeaderOf(block);
    if (h->sizeClass == kDirect) {
        std::free(h);
        return;
    }
    const uint32_t c = h->sizeClass;
    auto* b = static_cast<FreeBlock*>(block);
    Cache::Class& list = h->owner->classes[c];
    if (h->owner == current) {
        if (list.count * BytesOf(c) >= kKeepBytes) {
            std::free(h);
            return;
        }
        b->next = list.head;
        list.head = b;
        ++list.count;
        BS_POISON(reinterpret_cast<char*>(b) + sizeof(FreeBlock), BytesOf(c) - sizeof(FreeBlock));
        return;
    }
    // Another thread's block (or this thread's after its cache went back): onto the owner's return list.
    FreeBlock* head = list.returned.load(std::memory_order_relaxed);
    do {
        b->next = head;
    } while (
        !list.returned.compare_exchange_weak(head, b, std::memory_order_release, std::memory_order_relaxed));
}

std::size_t BlockPool::Trim() {
    if (!current) return 0;
    std::size_t given = 0;
    for (uint32_t c = ClassOf(kTrimFrom + 1); c < kClasses; ++c) {
        Cache::Class& list = current->classes[c];
        while (list.head && list.count * BytesOf(c) > kTrimKeep) {
            FreeBlock* b = list.head;
            BS_UNPOISON(b, BytesOf(c));
            list.head = b->next;
            --list.count;
            std::free(HeaderOf(b));
            given += BytesOf(c);
        }
    }
    return given;
}

std::size_t BlockPool::CachedOnThisThread(std::size_t size) {
    if (size > kLargest || !current) return 0;
    return current->classes[ClassOf(size)].count;
}

}  // namespace bs
