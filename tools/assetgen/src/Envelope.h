#pragma once

namespace bs {

// ADSR amplitude envelope stepped once per sample. Decay and release are exponential, which
// sounds natural, and their times are the time to fall by 60 dB; the attack is a linear ramp of
// at least 1 ms so notes never start with a click.
class Envelope {
public:
    Envelope(float attackS, float decayS, float sustain, float releaseS);

    void Release();
    float Next();
    bool Done() const { return stage == Stage::Done; }
    float Level() const { return level; }

private:
    enum class Stage { Attack, Decay, Release, Done };
    Stage stage = Stage::Attack;
    float level = 0.0f;
    float attackStep;
    float decayCoef;
    float sustain;
    float releaseCoef;
};

}  // namespace bs
