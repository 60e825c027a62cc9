/*
 * Steps a note's level through a linear attack, an exponential decay and an exponential release,
 * one sample for each Next call. Attack passes into decay by itself, while a sustain above zero
 * holds until Release is called.
 */
#include "Envelope.h"

#include <algorithm>
#include <cmath>

#include "Tempo.h"

namespace bs {

namespace {
// Per-sample factor that falls by 60 dB over the given time.
float Coef(float seconds) {
    // 6.9078 is ln(1000), which is 60 dB. The 0.5 ms floor keeps a time of zero from dividing by
    // zero.
    return std::exp(-6.9078f / (std::max(seconds, 0.0005f) * Tempo::sampleRate));
}
}  // namespace

Envelope::Envelope(float attackS, float decayS, float sustain, float releaseS)
    : attackStep(1.0f / (std::max(attackS, 0.001f) * Tempo::sampleRate)),
      decayCoef(Coef(decayS)),
      sustain(sustain),
      releaseCoef(Coef(releaseS)) {}

// Works from any stage: the release falls from the current level, even in mid-attack, so there is
// no jump.
void Envelope::Release() {
    if (stage != Stage::Done) stage = Stage::Release;
}

float Envelope::Next() {
    switch (stage) {
        case Stage::Attack:
            level += attackStep;
            if (level >= 1.0f) {
                level = 1.0f;
                stage = Stage::Decay;
            }
            break;
        case Stage::Decay:
            level = sustain + (level - sustain) * decayCoef;
            // Without sustain the note ends itself; otherwise the level would creep towards zero
            // and never report Done.
            if (sustain <= 0.0f && level < 2e-4f) stage = Stage::Done;
            break;
        case Stage::Release:
            level *= releaseCoef;
            if (level < 2e-4f) {
                level = 0.0f;
                stage = Stage::Done;
            }
            break;
        case Stage::Done:
            level = 0.0f;
            break;
    }
    return level;
}

}  // namespace bs
