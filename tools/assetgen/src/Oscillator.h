/*
 * Generates one sample per call to Next, which picks the waveform, then moves the phase on by the
 * frequency's share of a cycle. Phase is counted in cycles and stays in 0..1, so one stored
 * position serves both the shape and the place of its jumps. Saw and square subtract or add
 * PolyBlep around those jumps, while noise ignores the phase and steps its own integer state.
 */
#pragma once
#include <cmath>
#include <cstdint>
#include <numbers>

#include "FastSine.h"
#include "Tempo.h"

namespace bs {

enum class Wave { Sine, Triangle, Saw, Square, Noise };

// One band-limited oscillator: saw and square carry polyBLEP corrections so high notes do not
// alias into harsh whistles.
class Oscillator {
public:
    // The seed is forced odd because the xorshift in Next would stay at zero forever from a zero
    // state. Seeds 98 and 99 therefore give the same noise.
    explicit Oscillator(Wave wave = Wave::Sine, float phase = 0.0f, uint32_t noiseSeed = 1)
        : wave(wave), phase(phase), noiseState(noiseSeed | 1u) {}

    void SetPulseWidth(float width) { pulseWidth = width; }
    // Advances by one sample at freqHz and returns the value in -1..1.
    float Next(float freqHz);
    float Phase() const { return static_cast<float>(phase); }

private:
    static float PolyBlep(double t, double dt);

    Wave wave;
    double phase;
    float pulseWidth = 0.5f;
    uint32_t noiseState;
};

// Gives the correction for a jump of 2 at phase 0, spread over one sample on either side. It
// climbs from 0 to 1 just before the jump and from -1 back to 0 just after. For the saw, 1 - 1 and
// -1 + 1 both give 0, so the two sides meet. With dt at 0 neither branch is taken, so nothing
// divides by zero.
inline float Oscillator::PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return static_cast<float>(t + t - t * t - 1.0);
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return static_cast<float>(t * t + t + t + 1.0);
    }
    return 0.0f;
}

inline float Oscillator::Next(float freqHz) {
    double dt = double(freqHz) / Tempo::sampleRate;
    // Below half a cycle the two PolyBlep windows cannot overlap, and the single subtraction at
    // the end is enough to wrap the phase.
    if (dt > 0.49) dt = 0.49;
    float out = 0.0f;
    switch (wave) {
        case Wave::Sine:
            out = FastSine(phase);
            break;
        case Wave::Triangle:
            // Harmonics fall as 1/n^2, so the plain shape barely aliases.
            out = static_cast<float>(phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase);
            break;
        case Wave::Saw:
            out = static_cast<float>(2.0 * phase - 1.0) - PolyBlep(phase, dt);
            break;
        case Wave::Square: {
            out = phase < pulseWidth ? 1.0f : -1.0f;
            out += PolyBlep(phase, dt);
            // Moves the falling edge to 0, where PolyBlep expects it: with a width of 0.3, phase
            // 0.35 becomes 1.05 and wraps to 0.05.
            double shifted = phase + 1.0 - pulseWidth;
            if (shifted >= 1.0) shifted -= 1.0;
            out -= PolyBlep(shifted, dt);
            break;
        }
        case Wave::Noise:
            noiseState ^= noiseState << 13;
            noiseState ^= noiseState >> 17;
            noiseState ^= noiseState << 5;
            out = static_cast<float>(noiseState) / 2147483648.0f - 1.0f;
            break;
    }
    phase += dt;
    if (phase >= 1.0) phase -= 1.0;
    return out;
}

}  // namespace bs
