#pragma once
#include <cstdint>

#include "AudioBuffer.h"
#include "DrumTone.h"

namespace bs {

// Synthesised drums. Each hit is added to the buffer at a frame with a velocity 0..1.
class DrumKit {
public:
    explicit DrumKit(const DrumTone& tone) : tone(tone) {}

    // Starts at full level on its first frame: the downbeat of a track is audible at once.
    void Kick(AudioBuffer& out, long at, float velocity) const;
    void Clap(AudioBuffer& out, long at, float velocity, uint64_t seed) const;
    void Snare(AudioBuffer& out, long at, float velocity, uint64_t seed) const;
    void Hat(AudioBuffer& out, long at, float velocity, bool open, uint64_t seed) const;
    void Crash(AudioBuffer& out, long at, float velocity, uint64_t seed) const;
    void Tom(AudioBuffer& out, long at, float velocity, float hz) const;
    // Filtered noise that sweeps up over lengthFrames and stops at its end.
    void Riser(AudioBuffer& out, long at, long lengthFrames, float velocity, uint64_t seed) const;

private:
    DrumTone tone;
};

}  // namespace bs
