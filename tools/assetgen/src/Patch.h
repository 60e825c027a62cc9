#pragma once
#include "Oscillator.h"

namespace bs {

// The settings of one synthesizer sound. Times in seconds, cutoffs in Hz.
struct Patch {
    enum class Source { Oscillator, Fm, Pluck };

    Source source = Source::Oscillator;
    Wave wave = Wave::Saw;
    int unison = 1;           // detuned copies of the oscillator
    float detuneCents = 0;    // spread between the outermost copies
    float width = 0;          // stereo spread of the copies, 0..1
    float pulseWidth = 0.5f;  // for Wave::Square
    float subLevel = 0;       // sine an octave below, for bass weight

    float fmRatio = 1;       // modulator frequency / carrier frequency
    float fmIndex = 0;       // modulation depth at the note start
    float fmSustain = 0.3f;  // share of fmIndex left after fmDecay
    float fmDecay = 0.3f;

    float pluckDecay = 1.0f;  // time for a Karplus-Strong string to fall by 60 dB

    float attack = 0.005f, decay = 0.2f, sustain = 0.7f, release = 0.1f;

    float cutoff = 4000;  // low-pass cutoff at middle C
    float resonance = 0.707f;
    float filterEnv = 0;  // octaves added at the note start, decaying with filterDecay
    float filterDecay = 0.2f;
    float keyTrack = 0.5f;  // how much the cutoff follows the pitch (1 = fully)

    float vibratoDepth = 0;  // semitones
    float vibratoRate = 5.5f;
    float drive = 0;  // gentle tanh saturation, 0 = off
    float gain = 0.3f;
};

}  // namespace bs
