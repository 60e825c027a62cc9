// beatstage-server counts its heap allocations (bs_rooms_allocations_total on the room service's
// /metrics): every C++ allocation through these replacements, and ENet's through its callbacks.
#include <enet/enet.h>

#include <cstdlib>
#include <new>

#include "services/rooms/AllocationCount.h"

namespace {

void* Counted(std::size_t size) {
    bs::AllocationCount::Add();
    return std::malloc(size == 0 ? 1 : size);
}

void* EnetMalloc(size_t size) {
    void* p = Counted(size);
    if (!p) std::abort();  // as ENet's own default does
    return p;
}

// Before main: ENet keeps the callbacks for every later enet_initialize.
const bool enetCounted = [] {
    ENetCallbacks callbacks{EnetMalloc, std::free, nullptr};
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
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
