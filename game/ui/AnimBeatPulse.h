#pragma once
#include "engine/core/Behaviour.h"

namespace bs {

class AudioSource;

// Makes an element breathe on the beat of a playing clip: on every beat the scale jumps a
// little above rest and settles back before the next one. It reads the clip's own position,
// so the pulse stays on the music's beat, not on the frame clock.
class AnimBeatPulse : public Behaviour {
public:
    const AudioSource* source = nullptr;
    float bpm = 160;
    float amount = 0.06f;  // extra scale on the beat
    float restScale = 1;

protected:
    void Update() override;
};

}  // namespace bs
