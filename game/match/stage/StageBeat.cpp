/*
 * Turns the source's play position, or engine time while it isn't playing, into a beat phase and a
 * decaying pulse, storing nothing, so calls may come in any order.
 */
#include "match/stage/StageBeat.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"

namespace bs {

double StageBeat::Seconds(const Engine& engine) const {
    if (source && source->IsPlaying()) return source->Time();
    return engine.time.time;
}

double StageBeat::Phase(const Engine& engine) const {
    const double b = Beats(engine);
    return b - std::floor(b);
}

float StageBeat::Kick(const Engine& engine, float sharpness) const {
    return static_cast<float>(std::exp(-sharpness * Phase(engine)));
}

}  // namespace bs
