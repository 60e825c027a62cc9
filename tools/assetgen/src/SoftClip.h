#pragma once

namespace bs {

// Cheap, smooth saturation close to tanh (a Pade approximant, flat from |x| = 3).
inline float SoftClip(float x) {
    if (x > 3.0f) return 1.0f;
    if (x < -3.0f) return -1.0f;
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

}  // namespace bs
