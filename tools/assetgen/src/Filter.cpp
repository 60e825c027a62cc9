/*
 * Derives coefficients from cutoff and q, then runs samples one by one through two integrator
 * states. SetCutoff must precede the first Process, because the initial zero coefficients make a
 * low pass silent.
 */
#include "Filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Tempo.h"

namespace bs {

void Filter::SetCutoff(float hz, float q) {
    const float nyquistSafe = 0.45f * Tempo::sampleRate;
    // The tangent below grows without bound towards half the sample rate, hence the upper limit.
    hz = std::clamp(hz, 10.0f, nyquistSafe);
    const float g = std::tan(std::numbers::pi_v<float> * hz / Tempo::sampleRate);
    k = 1.0f / std::max(q, 0.3f);
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

float Filter::Process(float x) {
    const float v3 = x - ic2;
    const float v1 = a1 * ic1 + a2 * v3;
    const float v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0f * v1 - ic1;
    ic2 = 2.0f * v2 - ic2;
    switch (mode) {
        case Mode::LowPass:
            return v2;
        case Mode::BandPass:
            return v1;
        case Mode::HighPass:
            return x - k * v1 - v2;
    }
    return v2;
}

}  // namespace bs
