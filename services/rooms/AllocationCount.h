#pragma once
#include <cstdint>

namespace bs {

// Heap allocations this process has made, where the program counts them: beatstage-server
// counts every C++ allocation and ENet's own (services/ServerAllocations.cpp), so /metrics and
// the load benchmark can tell allocations per relayed message. Elsewhere Total() stays 0.
class AllocationCount {
public:
    static void Add();  // any thread; a slot per thread, so shards do not share a counter
    static uint64_t Total();
};

}  // namespace bs
