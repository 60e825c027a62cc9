#pragma once
#include <cstdint>

namespace bs {

// The game's one seedable random source: xoshiro256** seeded through splitmix64, with every
// distribution written here, so a seed gives the same numbers on every platform and compiler
// (the standard library's distributions are implementation-defined). Not thread-safe: the main
// thread owns it.
class Random {
public:
    static constexpr uint64_t kDefaultSeed = 0x6265617473746167ull;  // "beatstag"

    explicit Random(uint64_t seed = kDefaultSeed) { Seed(seed); }

    void Seed(uint64_t seed);

    // 64 random bits.
    uint64_t Next();
    // A uniform integer in [min, max], both ends included, without modulo bias.
    // The bounds may come in either order.
    int Range(int min, int max);
    // A uniform real in [min, max); min itself when the range is empty.
    float Range(float min, float max);
    // A uniform real in [0, 1), 24 random bits (every value exactly representable).
    float Value();
    // A uniform real in [0, 1), 53 random bits.
    double ValueDouble();
    // A normally distributed value (Box–Muller). The pairs it draws come from the same stream,
    // so the sequence still follows the seed; log/sin/cos come from the C library.
    double Normal(double mean, double stddev);

    // A seed from the operating system's entropy, for runs without a seed setting.
    static uint64_t FreshSeed();

private:
    uint64_t state[4] = {};
    bool hasSpareNormal = false;
    double spareNormal = 0;
};

}  // namespace bs
