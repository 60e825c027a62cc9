#pragma once
#include <cstdint>

#include "AudioBuffer.h"
#include "Patch.h"

namespace bs {

// Renders single notes of one patch into a buffer; notes are independent voices, so any
// number may overlap.
class Instrument {
public:
    explicit Instrument(const Patch& patch) : patch(patch) {}

    // Adds one note starting at frame start, held for gateFrames, then released.
    // pan is -1 (left) .. 1 (right). seed fixes the oscillators' start phases.
    void Play(AudioBuffer& out, long start, long gateFrames, float midi, float velocity, float pan,
              uint64_t seed) const;

    const Patch& GetPatch() const { return patch; }
    static float MidiToHz(float midi);

private:
    Patch patch;
};

}  // namespace bs
