/*
 * Produces the random stream and the distributions drawn from it. Seed fills the four state words,
 * Next advances them, and the integer, real and normal draws are all built on Next, so the order
 * and number of calls decide what later calls return. Normal also keeps half of each pair between
 * calls, which is part of the state.
 */
#include "engine/core/Random.h"

#include <chrono>
#include <cmath>
#include <numbers>
#include <random>

namespace bs {

namespace {

// Advances x through the reference, so repeated calls on one variable give successive words.
uint64_t SplitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// k must lie in 1..63, because a shift by 64 is undefined.
uint64_t RotateLeft(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

}  // namespace

void Random::Seed(uint64_t seed) {
    // splitmix64 never yields four zero words, the one state xoshiro cannot leave.
    uint64_t x = seed;
    for (auto& word : state) word = SplitMix64(x);
    // Without this the first Normal after reseeding would return a value left from the old stream.
    hasSpareNormal = false;
    spareNormal = 0;
}

uint64_t Random::Next() {
    // The result and t both come from the old state[1], so they must be taken before the updates
    // below.
    const uint64_t result = RotateLeft(state[1] * 5, 7) * 9;
    const uint64_t t = state[1] << 17;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = RotateLeft(state[3], 45);
    return result;
}

int Random::Range(int min, int max) {
    if (min > max) {
        const int t = min;
        min = max;
        max = t;
    }
    // Widening to 64 bits keeps the subtraction from overflowing; the full int range gives a span
    // of 2^32, handled separately below.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min)) + 1;
    if (span > 0xffffffffull)
        return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(Next() >> 32));
    // Lemire's multiply-and-reject on 32 bits: exact for every span up to 2^32 - 1.
    const uint32_t span32 = static_cast<uint32_t>(span);
    uint64_t product = (Next() >> 32) * span;
    uint32_t low = static_cast<uint32_t>(product);
    if (low < span32) {
        // This is 2^32 mod span. For Range(1, 6) the span is 6 and the threshold 4, so products
        // whose low half is 0..3 are redrawn. It is always below span, so the outer test often
        // saves the division.
        const uint32_t threshold = static_cast<uint32_t>(-span32) % span32;
        while (low < threshold) {
            product = (Next() >> 32) * span;
            low = static_cast<uint32_t>(product);
        }
    }
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(product >> 32));
}

float Random::Value() {
    // The top 24 bits fit a float exactly, and the largest result is 1 - 2^-24.
    return static_cast<float>(Next() >> 40) * 0x1p-24f;
}

double Random::ValueDouble() {
    return static_cast<double>(Next() >> 11) * 0x1p-53;
}

float Random::Range(float min, float max) {
    // Written as a negation so that a NaN bound also returns min; no draw is used up.
    if (!(max > min)) return min;
    float r = min + (max - min) * Value();
    // Rounding can land on max itself when the range is wide compared with its ends.
    if (r >= max) r = std::nextafter(max, min);
    return r;
}

double Random::Normal(double mean, double stddev) {
    if (hasSpareNormal) {
        hasSpareNormal = false;
        return mean + stddev * spareNormal;
    }
    const double u1 = 1.0 - ValueDouble();  // (0, 1]: the logarithm stays finite
    const double u2 = ValueDouble();
    const double radius = std::sqrt(-2.0 * std::log(u1));
    const double angle = 2.0 * std::numbers::pi * u2;
    // Stored unscaled, so the next call applies its own mean and stddev and draws nothing new.
    spareNormal = radius * std::sin(angle);
    hasSpareNormal = true;
    return mean + stddev * radius * std::cos(angle);
}

uint64_t Random::FreshSeed() {
    std::random_device device;
    const uint64_t entropy = (static_cast<uint64_t>(device()) << 32) ^ device();
    const auto clock = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t mixed = entropy ^ clock;
    return SplitMix64(mixed);
}

}  // namespace bs
