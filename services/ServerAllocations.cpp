// beatstage-server counts its heap allocations (bs_rooms_allocations_total on the room service's
// /metrics): every C++ allocation through these replacements, and ENet's through its callbacks.
// ENet's go to BlockPool, which counts only what it has to take from the system: a relayed
// packet reuses the blocks of the last ones.
#include <enet/enet.h>

#include <cstdlib>
#include <new>

#include "services/rooms/AllocationCount.h"
#include "services/rooms/BlockPool.h"

namespace {

void* Counted(std::size_t size) {
    bs::AllocationCount::Add();
    return std::malloc(size == 0 ? 1 : size);
}

void* EnetMalloc(size_t size) {
    void* p = bs::BlockPool::Allocate(size);
    if (!p) std::abort();  // as ENet's own default does
    return p;
}

void EnetFree(void* p) {
    bs::BlockPool::Free(p);
}

// Before main: ENet keeps the callbacks for every later enet_initialize.
const bool enetCounted = [] {
    ENetCallbacks callbacks{EnetMalloc, EnetFree, nullptr};
    return enet_initialize_with_callbacks(ENET_VERSION, &callbacks) == 0;
}();

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = Counted(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Counted(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Counted(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Counted(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
