/*
 * Steps a 64-bit state by a fixed constant and scrambles it into the numbers the other methods
 * use.
 */
#include "Rng.h"

namespace bs {

uint64_t Rng::Next() {
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float Rng::Uniform() {
    // 24 bits fit a float exactly, so the largest result, 16777215/16777216, stays below 1.
    return static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24);
}

int Rng::Int(int lo, int hi) {
    if (hi <= lo) return lo;
    const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
    return lo + static_cast<int>(Next() % span);
}

uint64_t Rng::Hash(uint64_t a, uint64_t b) {
    Rng r(a * 0x100000001B3ull ^ (b + 0x632BE59BD9B4E019ull));
    return r.Next();
}

}  // namespace bs
