#pragma once

namespace bs {

// Every generated track runs at one tempo, so one pointer sweep of 1.5 s is exactly one bar.
struct Tempo {
    static constexpr int sampleRate = 48000;
    static constexpr int bpm = 160;
    static constexpr int framesPerBeat = sampleRate * 60 / bpm;  // 18000
    static constexpr int framesPerStep = framesPerBeat / 4;      // one sixteenth note
    static constexpr int stepsPerBar = 16;
    static constexpr int framesPerBar = framesPerBeat * 4;  // 72000
};

}  // namespace bs
