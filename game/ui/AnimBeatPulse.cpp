/*
 * Derives a node's scale from the clip's position, at rest when nothing plays.
 */
#include "ui/AnimBeatPulse.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Node.h"

namespace bs {

void AnimBeatPulse::Update() {
    float s = restScale;
    if (source && source->IsPlaying() && bpm > 0) {
        const double beat = 60.0 / bpm;
        const double phase = std::fmod(static_cast<double>(source->Time()), beat) / beat;  // 0 on the beat
        // With the defaults the scale is 1.06 on the beat and about 1.003 halfway to the next.
        s += amount * static_cast<float>(std::exp(-6.0 * phase));
    }
    node->scale = {s, s, s};
}

}  // namespace bs
