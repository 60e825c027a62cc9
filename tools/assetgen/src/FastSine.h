#pragma once
#include <cmath>

namespace bs {

// sin(2 pi turns) from a short polynomial: error below 1e-5 and several times cheaper than
// std::sin, which dominated the synthesizer's time.
inline float FastSine(double turns) {
    float x = static_cast<float>(turns - std::floor(turns));  // 0..1
    x = x < 0.5f ? x : x - 1.0f;                              // -0.5..0.5
    x *= 6.28318531f;                                         // -pi..pi
    if (x > 1.57079633f) x = 3.14159265f - x;
    if (x < -1.57079633f) x = -3.14159265f - x;
    const float x2 = x * x;
    return x * (1.0f + x2 * (-1.0f / 6 + x2 * (1.0f / 120 + x2 * (-1.0f / 5040 + x2 * (1.0f / 362880)))));
}

}  // namespace bs
