/*
 * Synthesizes one note at a time and adds it to a stereo buffer. Play sets up detuned oscillators
 * and, for a plucked patch, a string, then runs each sample through source, filter, drive and
 * amplitude envelope. The note ends when the envelope is done or the buffer is full. All running
 * state is local to Play, and its random values come from the seed, so the order in which notes
 * are played does not affect how each one is rendered.
 */
#include "Instrument.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "Envelope.h"
#include "FastSine.h"
#include "Filter.h"
#include "Rng.h"
#include "SoftClip.h"
#include "Tempo.h"

namespace bs {

namespace {

constexpr int kMaxUnison = 7;
constexpr int kControlBlock = 16;  // filter cutoff is updated every this many samples

// Equal-power panning: the squares of both gains add up to 1, and the centre gives 0.707 each. The
// clamp matters because a unison copy's spread can push pan past 1.
void PanGains(float pan, float& l, float& r) {
    const float a = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * std::numbers::pi_v<float> / 4.0f;
    l = std::cos(a);
    r = std::sin(a);
}

}  // namespace

// MIDI note 69 is 440 Hz and 12 notes double it, so 81 gives 880 Hz. Fractions of a note are
// allowed.
float Instrument::MidiToHz(float midi) {
    return 440.0f * std::exp2((midi - 69.0f) / 12.0f);
}

void Instrument::Play(AudioBuffer& out, long start, long gateFrames, float midi, float velocity, float pan,
                      uint64_t seed) const {
    if (start < 0 || static_cast<size_t>(start) >= out.Frames()) return;
    Rng rng(seed);
    const float baseHz = MidiToHz(midi);

    // Unison copies: detune and pan spread evenly, each with its own start phase.
    const int voices = std::clamp(patch.unison, 1, kMaxUnison);
    std::array<Oscillator, kMaxUnison> osc;
    std::array<float, kMaxUnison> ratio{}, gainL{}, gainR{};
    for (int v = 0; v < voices; ++v) {
        // Runs evenly from -1 to 1 over the copies: three voices get -1, 0 and 1. A single voice
        // needs its own case, as voices - 1 would be a zero divisor.
        const float spread = voices == 1 ? 0.0f : (float(v) / float(voices - 1)) * 2.0f - 1.0f;
        // detuneCents is the full distance between the outermost copies, so 20 puts them 10 cents
        // to either side.
        ratio[v] = std::exp2(spread * patch.detuneCents * 0.5f / 1200.0f);
        // The draws come from one generator that the string's noise also uses later, so adding or
        // reordering them changes the sound of existing seeds.
        osc[v] = Oscillator(patch.wave, voices == 1 ? 0.0f : rng.Uniform(), uint32_t(rng.Next()));
        osc[v].SetPulseWidth(patch.pulseWidth);
        PanGains(pan + spread * patch.width, gainL[v], gainR[v]);
    }
    // Copies with different phases add up in power rather than amplitude, hence the square root:
    // four voices are scaled by 0.5.
    const float norm = 1.0f / std::sqrt(float(voices));
    Oscillator sub(Wave::Sine);

    // Karplus-Strong string: a delay line one period long, excited by a burst of soft noise.
    std::vector<float> line;
    size_t linePos = 0;
    float lineFeedback = 0.0f, period = 0.0f, lineFrac = 0.0f;
    size_t lineTap = 1;
    if (patch.source == Patch::Source::Pluck) {
        period = Tempo::sampleRate / baseHz;
        // The spare slots keep the farthest read, lineTap + 2, inside the line, even for periods
        // so short that the delay is held at 1.
        line.resize(static_cast<size_t>(period) + 4);
        float lp = 0.0f;
        const float bright = std::clamp(patch.cutoff / 8000.0f, 0.05f, 1.0f);
        // A one-pole low-pass softens the burst: the lower the patch's cutoff, the duller the
        // pluck. A cutoff of 4000 moves half-way to each new random value.
        for (auto& s : line) {
            lp += bright * (rng.Bipolar() - lp);
            s = lp;
        }
        // The averaging in the loop does not damp a constant offset, so one left in the burst
        // would circulate and fade only by the loop gain.
        float mean = 0.0f;
        for (float s : line) mean += s;
        mean /= float(line.size());
        for (auto& s : line) s -= mean;
        // Loss per period so the string falls 60 dB over pluckDecay.
        lineFeedback = std::pow(10.0f, -3.0f / (patch.pluckDecay * baseHz));
        // Averaging two neighbouring samples delays by another half sample, so the tap is set that
        // much earlier. At 48 kHz, 440 Hz has a period of 109.09: the reads lie at 108.59 and
        // 109.59, and their mean is right in tune.
        const float delay = std::max(period - 0.5f, 1.0f);
        lineTap = static_cast<size_t>(delay);
        lineFrac = delay - float(lineTap);
    }

    double fmCarrier = 0.0, fmMod = 0.0;
    float fmLevel = 1.0f;
    const float fmCoef = std::exp(-1.0f / (std::max(patch.fmDecay, 0.001f) * Tempo::sampleRate));

    Envelope amp(patch.attack, patch.decay, patch.sustain, patch.release);
    Filter filterL, filterR;
    float filterEnv = 1.0f;
    const float filterCoef = std::exp(-1.0f / (std::max(patch.filterDecay, 0.001f) * Tempo::sampleRate));
    // keyTrack 0 leaves the cutoff fixed and 1 moves it in step with the pitch, relative to middle
    // C.
    const float keyFactor = std::pow(baseHz / 261.63f, patch.keyTrack);
    const bool stereo = voices > 1 && patch.width > 0.0f;
    float monoL, monoR;
    PanGains(pan, monoL, monoR);

    const long limit = static_cast<long>(out.Frames()) - start;
    for (long i = 0; i < limit; ++i) {
        // The release must come before Next so that it takes effect on this very frame. A gate of
        // 0 releases at level zero, which ends the note at once.
        if (i == gateFrames) amp.Release();
        const float env = amp.Next();
        if (amp.Done()) break;
        const float t = float(i) / Tempo::sampleRate;

        if (i % kControlBlock == 0) {
            // The envelope is in octaves and scales with velocity, so harder notes open brighter:
            // with filterEnv 2 and velocity 1 the cutoff starts at four times its base. Frame 0
            // passes through here, which tunes the filters before their first sample.
            const float hz = patch.cutoff * keyFactor * std::exp2(patch.filterEnv * filterEnv * velocity);
            filterL.SetCutoff(hz, patch.resonance);
            filterR.SetCutoff(hz, patch.resonance);
        }
        filterEnv *= filterCoef;

        float pitch = baseHz;
        if (patch.vibratoDepth > 0.0f) {
            // Vibrato stays off for the first 0.12 s and reaches its full depth, counted in
            // semitones, at 0.37 s.
            const float onset = std::clamp((t - 0.12f) / 0.25f, 0.0f, 1.0f);
            pitch *= std::exp2(patch.vibratoDepth * onset * FastSine(patch.vibratoRate * t) / 12.0f);
        }

        // Stereo unison keeps one filter per side; everything else is filtered once, then panned.
        float l = 0.0f, r = 0.0f, m = 0.0f;
        switch (patch.source) {
            case Patch::Source::Oscillator:
                for (int v = 0; v < voices; ++v) {
                    const float s = osc[v].Next(pitch * ratio[v]);
                    if (stereo) {
                        l += s * gainL[v];
                        r += s * gainR[v];
                    } else {
                        m += s;
                    }
                }
                l *= norm;
                r *= norm;
                m *= norm;
                // The sub sounds an octave below, outside the unison spread. It is added to the
                // sides and to the mono sum, as only one of them is used later.
                if (patch.subLevel > 0.0f) {
                    const float s = sub.Next(pitch * 0.5f) * patch.subLevel;
                    l += s * monoL;
                    r += s * monoR;
                    m += s;
                }
                break;
            case Patch::Source::Fm: {
                // The modulation fades from fmIndex to fmIndex * fmSustain: an index of 4 with a
                // sustain of 0.25 falls from 4 towards 1.
                const float index = patch.fmIndex * (patch.fmSustain + (1.0f - patch.fmSustain) * fmLevel);
                fmLevel *= fmCoef;
                const double mod = FastSine(fmMod) * index;
                // The modulator is in radians while FastSine counts in turns, hence the division
                // by 2 pi.
                m = FastSine(fmCarrier + mod / (2.0 * std::numbers::pi));
                fmCarrier += pitch / Tempo::sampleRate;
                fmMod += pitch * patch.fmRatio / Tempo::sampleRate;
                // Dropping whole turns leaves the sine unchanged and keeps the phases small, so
                // they lose no precision on long notes.
                fmCarrier -= std::floor(fmCarrier);
                fmMod -= std::floor(fmMod);
                break;
            }
            case Patch::Source::Pluck: {
                // y[n] = g * average of y[n - period + 0.5] and the sample before it.
                const size_t n = line.size();
                // Reads the value written d samples ago; d must lie between 1 and n for that to
                // hold.
                auto past = [&](size_t d) { return line[(linePos + n - d) % n]; };
                const float a = past(lineTap) * (1.0f - lineFrac) + past(lineTap + 1) * lineFrac;
                const float b = past(lineTap + 1) * (1.0f - lineFrac) + past(lineTap + 2) * lineFrac;
                m = 0.5f * (a + b) * lineFeedback;
                // Overwrites the oldest slot, and only after the reads above, which still need the
                // line as it was.
                line[linePos] = m;
                linePos = (linePos + 1) % n;
                break;
            }
        }

        if (stereo) {
            l = filterL.Process(l);
            r = filterR.Process(r);
        } else {
            m = filterL.Process(m);
            l = m * monoL;
            r = m * monoR;
        }
        if (patch.drive > 0.0f) {
            // Pushes the signal into the soft clipper and divides the push out again; 1 + drive
            // then adds level. A drive of 0.5 gives d = 3 and a final factor of 1.5.
            const float d = 1.0f + patch.drive * 4.0f;
            l = SoftClip(l * d) / d * (1.0f + patch.drive);
            r = SoftClip(r * d) / d * (1.0f + patch.drive);
        }
        const float g = env * velocity * patch.gain;
        out.left[start + i] += l * g;
        out.right[start + i] += r * g;
    }
}

}  // namespace bs
