/*
 * Counts calls to Add across threads in 64 separately aligned counters that Total sums.
 */
#include "services/rooms/AllocationCount.h"

#include <array>
#include <atomic>

namespace bs {

namespace {

struct alignas(64) Slot {
    std::atomic<uint64_t> count{0};
};
constexpr size_t kSlots = 64;
std::array<Slot, kSlots> slots;
std::atomic<size_t> nextSlot{0};

}  // namespace

void AllocationCount::Add() {
    // A thread keeps the slot of its first call; the 65th thread shares slot 0, hence the atomic
    // add.
    thread_local const size_t mine = nextSlot.fetch_add(1, std::memory_order_relaxed) % kSlots;
    slots[mine].count.fetch_add(1, std::memory_order_relaxed);
}

uint64_t AllocationCount::Total() {
    uint64_t total = 0;
    for (const auto& s : slots) total += s.count.load(std::memory_order_relaxed);
    return total;
}

}  // namespace bs
