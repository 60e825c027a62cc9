#pragma once
#include <chrono>
#include <cstdint>
#include <functional>

namespace bs {

// Wall-clock milliseconds since the epoch; tests give the services a clock they move by hand.
using Clock = std::function<int64_t()>;

inline int64_t SystemNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace bs
