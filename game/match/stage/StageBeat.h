#pragma once

namespace bs {

class AudioSource;
class Engine;

// Where the stage's lights are in the music: the playing track's position while it plays
// (so the lights land on its beats), the engine's clock otherwise (so they still breathe).
struct StageBeat {
    const AudioSource* source = nullptr;
    float bpm = 160;

    // Seconds on the beat clock.
    double Seconds(const Engine& engine) const;
    // Beats since the start of the clock (fractional).
    double Beats(const Engine& engine) const { return Seconds(engine) * bpm / 60.0; }
    // 0 on a beat, rising to 1 just before the next.
    double Phase(const Engine& engine) const;
    // A light kick on each beat: 1 on the beat, decaying towards 0 before the next.
    float Kick(const Engine& engine, float sharpness = 5) const;
};

}  // namespace bs
