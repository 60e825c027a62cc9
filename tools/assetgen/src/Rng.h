#pragma once
#include <cstdint>

namespace bs {

// Small seeded generator (SplitMix64): the same seed gives the same content on every machine.
class Rng {
public:
    explicit Rng(uint64_t seed) : state(seed) {}

    uint64_t Next();
    // Uniform in [0, 1).
    float Uniform();
    // Uniform in [-1, 1).
    float Bipolar() { return Uniform() * 2.0f - 1.0f; }
    float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
    // Uniform integer in [lo, hi], both included.
    int Int(int lo, int hi);

    // Mixes several values into one seed.
    static uint64_t Hash(uint64_t a, uint64_t b);

private:
    uint64_t state;
};

}  // namespace bs
