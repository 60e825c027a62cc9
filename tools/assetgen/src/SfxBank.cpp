/*
 * Synthesises nine short sound effects, picked by number in SfxBank::Render. A recipe allocates
 * its clip at full length, adds layers with Blip, Instrument, filtered noise or DrumKit, and hands
 * the result to Finish for its final peak and closing fade. Because Finish rescales, gains inside
 * a recipe set the balance between layers, not the loudness. Clips do not grow, so gates, releases
 * and echoes have to fit the length chosen at the top.
 */
#include "SfxBank.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "DrumKit.h"
#include "EchoDelay.h"
#include "FastSine.h"
#include "Filter.h"
#include "Instrument.h"
#include "Oscillator.h"
#include "Tempo.h"

namespace bs {

namespace {

long Frames(float seconds) {
    return long(seconds * Tempo::sampleRate);
}

// A sine that glides from hz0 to hz1 with an exponential decay; the base of clicks and thuds.
void Blip(AudioBuffer& out, long at, float seconds, float hz0, float hz1, float glide, float t60,
          float gain) {
    // Cuts the tone at the end of the buffer; a start beyond it makes n negative and the loop does
    // not run.
    const long n = std::min<long>(Frames(seconds), long(out.Frames()) - at);
    // 6.9078 is ln 1000, so the level falls by 60 dB in t60 seconds.
    const float coef = std::exp(-6.9078f / (t60 * Tempo::sampleRate));
    // After glide seconds about 37% of the pitch distance is left: 1300 to 850 Hz with 0.01 s
    // stands near 1016 Hz after 10 ms.
    const float glideCoef = std::exp(-1.0f / (glide * Tempo::sampleRate));
    double phase = 0.0;
    float env = 1.0f, g = 1.0f;
    for (long i = 0; i < n; ++i) {
        const float hz = hz1 + (hz0 - hz1) * g;
        // The 48-sample ramp starts at zero, so the tone sets in without a step.
        const float attack = std::min(1.0f, float(i) / 48.0f);
        const float s = FastSine(phase) * env * attack * gain;
        out.left[at + i] += s;
        out.right[at + i] += s;
        // Adding up the phase keeps the wave continuous while its frequency changes.
        phase += hz / Tempo::sampleRate;
        env *= coef;
        g *= glideCoef;
    }
}

// Brings a clip to the given peak and closes its last 5 ms.
AudioBuffer Finish(AudioBuffer a, float peak) {
    const float p = a.Peak();
    // A silent clip stays as it is instead of being divided by zero.
    if (p > 0.0f) a.Scale(peak / p);
    const long fade = Frames(0.005f);
    const long n = long(a.Frames());
    for (long i = 0; i < fade && i < n; ++i) {
        // Counts back from the end: i = 0 is the last sample and becomes exactly zero.
        const float g = float(i) / float(fade);
        a.left[n - 1 - i] *= g;
        a.right[n - 1 - i] *= g;
    }
    return a;
}

// Base settings shared by several recipes, which then override single fields. With the default
// sustain of 0 a note dies away even while it is held.
Patch Tone(Wave wave, float cutoff, float t60, float sustain = 0.0f) {
    Patch p;
    p.wave = wave;
    p.cutoff = cutoff;
    p.keyTrack = 0.3f;
    p.attack = 0.002f;
    p.decay = t60;
    p.sustain = sustain;
    p.release = 0.08f;
    p.gain = 1.0f;
    return p;
}

AudioBuffer Click() {
    AudioBuffer a(Frames(0.09f));
    Blip(a, 0, 0.09f, 1300, 850, 0.01f, 0.05f, 1.0f);
    // A quieter layer an octave up, decaying twice as fast, gives the click its bright start.
    Blip(a, 0, 0.09f, 2600, 1900, 0.01f, 0.025f, 0.25f);
    return Finish(a, 0.35f);
}

AudioBuffer Refusal() {
    AudioBuffer a(Frames(0.3f));
    Patch p = Tone(Wave::Square, 900, 0.4f, 0.6f);
    p.release = 0.03f;
    const Instrument inst(p);
    // The gate closes at 0.08 s and the release takes 0.03 s, so a short silence separates this
    // note from the second at 0.13 s.
    inst.Play(a, 0, Frames(0.08f), 50.0f, 1.0f, 0.0f, 1);              // D3
    inst.Play(a, Frames(0.13f), Frames(0.09f), 46.0f, 1.0f, 0.0f, 2);  // Bb2, lower: "no"
    return Finish(a, 0.35f);
}

AudioBuffer CorrectArrow() {
    AudioBuffer a(Frames(0.16f));
    Patch p;
    p.source = Patch::Source::Fm;
    p.fmRatio = 3.0f;
    p.fmIndex = 1.2f;
    // The modulation drops to a tenth within 20 ms, so the note starts bright and soon sounds
    // purer, like a struck bell.
    p.fmSustain = 0.1f;
    p.fmDecay = 0.02f;
    p.cutoff = 12000;
    p.attack = 0.001f;
    p.decay = 0.12f;
    p.sustain = 0.0f;
    p.release = 0.03f;
    p.gain = 1.0f;
    Instrument(p).Play(a, 0, Frames(0.1f), 93.0f, 1.0f, 0.0f, 3);  // A6
    Blip(a, 0, 0.02f, 5000, 4000, 0.005f, 0.008f, 0.2f);
    return Finish(a, 0.4f);
}

AudioBuffer WrongArrow() {
    AudioBuffer a(Frames(0.26f));
    Blip(a, 0, 0.26f, 150, 55, 0.03f, 0.2f, 1.0f);
    Oscillator noise(Wave::Noise, 0.0f, 99u);
    Filter low;
    low.SetCutoff(500.0f);
    float env = 1.0f;
    const float coef = std::exp(-6.9078f / (0.06f * Tempo::sampleRate));
    // This loop writes without a bounds check, so its 0.08 s must stay within the clip's 0.26 s.
    // By its end the noise is down by 80 dB.
    for (long i = 0; i < Frames(0.08f); ++i) {
        const float s = low.Process(noise.Next(0.0f)) * env * 0.8f;
        a.left[i] += s;
        a.right[i] += s;
        env *= coef;
    }
    return Finish(a, 0.5f);
}

AudioBuffer LevelUp() {
    AudioBuffer a(Frames(0.48f));
    Patch p = Tone(Wave::Square, 5000, 0.25f, 0.3f);
    p.pulseWidth = 0.3f;
    const Instrument square(p);
    Patch s = Tone(Wave::Sine, 12000, 0.3f, 0.2f);
    s.gain = 0.5f;
    const Instrument sine(s);
    const int notes[] = {72, 76, 79, 84};  // C E G C, rising
    for (int k = 0; k < 4; ++k) {
        const long at = Frames(0.06f * float(k));
        // Notes start 60 ms apart with 50 ms gates. The last is held from 0.18 to 0.34 s, leaving
        // 0.14 s for its release and the echo.
        const long gate = k == 3 ? Frames(0.16f) : Frames(0.05f);
        square.Play(a, at, gate, float(notes[k]), 0.8f, 0.0f, 10 + k);
        sine.Play(a, at, gate, float(notes[k] + 12), 0.8f, 0.0f, 20 + k);
    }
    // The echo is rendered from the finished notes into a separate buffer and then added, so it
    // does not feed on its own mix.
    a.Mix(EchoDelay(Frames(0.07f), 0.3f, 6000.0f).Process(a), 0.3f);
    return Finish(a, 0.5f);
}

AudioBuffer WinSting() {
    AudioBuffer a(Frames(1.8f));
    Patch brass;
    brass.wave = Wave::Saw;
    brass.unison = 3;
    brass.detuneCents = 14;
    brass.width = 0.6f;
    brass.cutoff = 1800;
    brass.filterEnv = 1.2f;
    brass.filterDecay = 0.2f;
    brass.attack = 0.01f;
    brass.decay = 0.5f;
    brass.sustain = 0.7f;
    brass.release = 0.5f;
    brass.gain = 0.5f;
    const Instrument horn(brass);
    // A quick pick-up G C E, then a held C major chord.
    const int pickup[] = {67, 72, 76};
    for (int k = 0; k < 3; ++k)
        horn.Play(a, Frames(0.09f * float(k)), Frames(0.07f), float(pickup[k]), 0.8f, 0.0f, 30 + k);
    // The pick-up notes start at 0, 0.09 and 0.18 s, so the chord falls on the next beat of the
    // same spacing; sparkle and crash are timed from it too.
    const long chordAt = Frames(0.27f);
    const int chord[] = {60, 67, 72, 76, 79};
    for (int k = 0; k < 5; ++k) horn.Play(a, chordAt, Frames(0.75f), float(chord[k]), 0.7f, 0.0f, 40 + k);
    Patch sparkle;
    sparkle.source = Patch::Source::Pluck;
    sparkle.pluckDecay = 0.5f;
    sparkle.cutoff = 8000;
    sparkle.decay = 0.5f;
    sparkle.sustain = 0.0f;
    sparkle.gain = 0.35f;
    const Instrument bell(sparkle);
    const int run[] = {84, 88, 91, 96, 91, 96};
    // Notes alternate from one side to the other, starting at -0.4.
    for (int k = 0; k < 6; ++k)
        bell.Play(a, chordAt + Frames(0.07f * float(k)), Frames(0.06f), float(run[k]), 0.7f,
                  k % 2 ? 0.4f : -0.4f, 50 + k);
    DrumKit kit(DrumTone{});
    kit.Crash(a, chordAt, 0.25f, 77);
    return Finish(a, 0.6f);
}

AudioBuffer LoseSting() {
    AudioBuffer a(Frames(1.8f));
    Patch p = Tone(Wave::Saw, 700, 2.0f, 0.8f);
    p.filterEnv = 1.0f;
    p.filterDecay = 0.15f;
    p.release = 0.15f;
    p.gain = 0.6f;
    const Instrument horn(p);
    // Four falling steps, "wah wah wah waaah"; the last one wobbles.
    const int notes[] = {67, 66, 65, 64};
    for (int k = 0; k < 3; ++k)
        horn.Play(a, Frames(0.3f * float(k)), Frames(0.22f), float(notes[k]), 0.9f, 0.0f, 60 + k);
    // A copy, so the wobble and longer release do not touch the first three notes.
    Patch last = p;
    last.vibratoDepth = 0.5f;
    last.vibratoRate = 5.0f;
    last.release = 0.3f;
    // Starts at 0.9 s, is held 0.6 s and released over 0.3 s, which uses up the clip's 1.8 s
    // exactly.
    Instrument(last).Play(a, Frames(0.9f), Frames(0.6f), float(notes[3]), 0.9f, 0.0f, 63);
    // The same note an octave lower and softer adds weight.
    Instrument(last).Play(a, Frames(0.9f), Frames(0.6f), float(notes[3] - 12), 0.5f, 0.0f, 64);
    return Finish(a, 0.5f);
}

AudioBuffer Hit() {
    AudioBuffer a(Frames(0.14f));
    Oscillator noise(Wave::Noise, 0.0f, 1234u);
    Filter high(Filter::Mode::HighPass);
    high.SetCutoff(3500.0f);
    float env = 1.0f;
    const float coef = std::exp(-6.9078f / (0.05f * Tempo::sampleRate));
    for (long i = 0; i < Frames(0.06f); ++i) {
        // A 12-sample ramp, a quarter of the one in Blip, keeps the noise burst sharp.
        const float attack = std::min(1.0f, float(i) / 12.0f);
        const float s = high.Process(noise.Next(0.0f)) * env * attack * 0.7f;
        a.left[i] += s;
        a.right[i] += s;
        env *= coef;
    }
    Blip(a, 0, 0.14f, 1800, 1320, 0.004f, 0.11f, 0.6f);
    Blip(a, 0, 0.03f, 4200, 3000, 0.003f, 0.015f, 0.3f);
    return Finish(a, 0.5f);
}

AudioBuffer Miss() {
    AudioBuffer a(Frames(0.3f));
    Patch p = Tone(Wave::Saw, 450, 0.5f, 0.5f);
    p.release = 0.06f;
    p.unison = 2;
    p.detuneCents = 40;  // two slightly apart saws beat against each other: a buzz
    // With no key tracking the cutoff stays at 450 Hz whatever the note.
    p.keyTrack = 0.0f;
    Instrument(p).Play(a, 0, Frames(0.17f), 43.0f, 1.0f, 0.0f, 70);
    return Finish(a, 0.4f);
}

}  // namespace

// The numbers are the contract with callers: reordering the cases changes which sound they get.
// Ids outside 0 to 8 throw.
AudioBuffer SfxBank::Render(int id) {
    switch (id) {
        case 0:
            return Click();
        case 1:
            return Refusal();
        case 2:
            return CorrectArrow();
        case 3:
            return WrongArrow();
        case 4:
            return LevelUp();
        case 5:
            return WinSting();
        case 6:
            return LoseSting();
        case 7:
            return Hit();
        case 8:
            return Miss();
        default:
            throw std::out_of_range("no sound effect with id " + std::to_string(id));
    }
}

}  // namespace bs
