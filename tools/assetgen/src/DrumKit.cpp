/*
 * Renders drum hits by adding them sample by sample into a stereo buffer, so overlapping hits
 * simply mix. A sound is made from a sine with falling pitch, from filtered noise or from both,
 * shaped by a gain worked out frame by frame. Oscillators, filters and envelopes are local to a
 * call, and the kit's only lasting state is its tone, which the methods read but do not change. A
 * negative start frame is ignored, and a sound that runs past the end of the buffer is cut there.
 */
#include "DrumKit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "FastSine.h"
#include "Filter.h"
#include "Oscillator.h"
#include "SoftClip.h"
#include "Tempo.h"

namespace bs {

namespace {

float Decay(float seconds) {
    return std::exp(-1.0f / (seconds * Tempo::sampleRate));
}

// Frames to render: the wanted time or what is left of the buffer. With 48000 frames and a start
// at 47000 at most 1000 remain; a start past the end gives a negative count, so the callers' loops
// do not run.
long Length(const AudioBuffer& out, long at, float seconds) {
    return std::min<long>(static_cast<long>(seconds * Tempo::sampleRate), long(out.Frames()) - at);
}

}  // namespace

void DrumKit::Kick(AudioBuffer& out, long at, float velocity) const {
    if (at < 0) return;
    // Five time constants bring the body down to exp(-5), about 0.7 %. The closing ramp counts
    // back from this clipped n, so a kick cut short by the buffer's end fades out too.
    const long n = Length(out, at, tone.kickDecay * 5.0f);
    // Kick has no seed parameter; the constant stands where the other drums pass bits of the
    // caller's seed.
    Oscillator click(Wave::Noise, 0.0f, 12345u);
    Filter clickFilter(Filter::Mode::LowPass);
    clickFilter.SetCutoff(5000.0f);
    double phase = 0.0;
    float amp = 1.0f, pitchEnv = 1.0f, clickEnv = 1.0f;
    const float ampCoef = Decay(tone.kickDecay), pitchCoef = Decay(tone.kickPitchDecay),
                clickCoef = Decay(0.003f);
    const float drive = 1.0f + tone.kickDrive * 2.0f;
    // Scales the shaper so that an input of 1 comes out as 1 whatever the drive; kickDrive 0.4
    // gives a drive of 1.8.
    const float driveNorm = 1.0f / SoftClip(drive);
    for (long i = 0; i < n; ++i) {
        // The pitch falls exponentially towards kickEndHz. With the default tone it starts at 160
        // Hz and is near 90 Hz after 35 ms (50 + 110 * 0.37).
        const float hz = tone.kickEndHz + (tone.kickStartHz - tone.kickEndHz) * pitchEnv;
        float s = FastSine(phase) * amp;
        s = SoftClip(s * drive) * driveNorm;
        // The click rises over 0.5 ms: a hard step would click at a loop point.
        s += clickFilter.Process(click.Next(0.0f)) * clickEnv * tone.kickClick *
             std::min(1.0f, float(i) / 24.0f);
        // A 1 ms ramp at the very end keeps the cut silent.
        const float tail = std::min(1.0f, float(n - i) / 48.0f);
        out.left[at + i] += s * velocity * tail;
        out.right[at + i] += s * velocity * tail;
        // Phase is counted in turns and accumulated, because computing it as time * hz would make
        // the wave jump whenever hz changes.
        phase += hz / Tempo::sampleRate;
        amp *= ampCoef;
        pitchEnv *= pitchCoef;
        clickEnv *= clickCoef;
    }
}

void DrumKit::Clap(AudioBuffer& out, long at, float velocity, uint64_t seed) const {
    if (at < 0) return;
    // Seven time constants of tail, plus 30 ms to cover the three bursts that come before it
    // (3/110 s, about 27 ms).
    const long n = Length(out, at, tone.clapDecay * 7.0f + 0.03f);
    // The two halves of the seed feed the two sides. The OR keeps both values from being zero.
    Oscillator noiseL(Wave::Noise, 0.0f, uint32_t(seed) | 1u),
        noiseR(Wave::Noise, 0.0f, uint32_t(seed >> 32) | 3u);
    Filter bandL(Filter::Mode::BandPass), bandR(Filter::Mode::BandPass);
    bandL.SetCutoff(tone.clapHz, 1.4f);
    // The right band sits 8 % higher, 1296 Hz against 1200 Hz by default, which sets the sides
    // apart.
    bandR.SetCutoff(tone.clapHz * 1.08f, 1.4f);
    const long burst = Tempo::sampleRate / 110;  // ~9 ms between the hands of the clap
    const float burstCoef = Decay(0.0035f), tailCoef = Decay(tone.clapDecay);
    float burstEnv = 1.0f, tailEnv = 1.0f;
    for (long i = 0; i < n; ++i) {
        // Restarts the burst at frames 0, burst and 2 * burst. With its 3.5 ms time constant it
        // has dropped to about 7 % when the next one begins.
        if (i < 3 * burst && i % burst == 0) burstEnv = 1.0f;
        float env = burstEnv;
        if (i >= 3 * burst) {
            // The tail enters at 0.8 just as the third burst has faded, so it sounds like one more
            // hit that then rings out. It decays only from here on, not during the bursts.
            env = std::max(env, tailEnv * 0.8f);
            tailEnv *= tailCoef;
        }
        burstEnv *= burstCoef;
        const float attack = std::min(1.0f, float(i) / 24.0f);
        const float g = env * attack * velocity * 2.2f;
        out.left[at + i] += bandL.Process(noiseL.Next(0.0f)) * g;
        out.right[at + i] += bandR.Process(noiseR.Next(0.0f)) * g;
    }
    // The layered snare goes into the same frames. Changing the seed's low bits gives it a
    // different noise seed from the clap's left side.
    if (tone.snareMix > 0.0f) Snare(out, at, velocity * tone.snareMix, seed ^ 0x55);
}

void DrumKit::Snare(AudioBuffer& out, long at, float velocity, uint64_t seed) const {
    if (at < 0) return;
    // Over five time constants of the slower, noise envelope (0.11 s).
    const long n = Length(out, at, 0.6f);
    Oscillator noise(Wave::Noise, 0.0f, uint32_t(seed) | 1u);
    Filter high(Filter::Mode::HighPass), low(Filter::Mode::LowPass);
    high.SetCutoff(1400.0f);
    low.SetCutoff(9000.0f);
    double phase = 0.0;
    float bodyEnv = 1.0f, noiseEnv = 1.0f, pitchEnv = 1.0f;
    const float bodyCoef = Decay(0.07f), noiseCoef = Decay(0.11f), pitchCoef = Decay(0.02f);
    for (long i = 0; i < n; ++i) {
        // Starts at 1.5 times snareHz and settles on it: 285 Hz down to 190 Hz by default.
        const float hz = tone.snareHz * (1.0f + 0.5f * pitchEnv);
        const float body = FastSine(phase) * bodyEnv * 0.7f;
        const float hiss = low.Process(high.Process(noise.Next(0.0f))) * noiseEnv;
        const float attack = std::min(1.0f, float(i) / 24.0f);
        const float s = (body + hiss) * velocity * attack;
        out.left[at + i] += s;
        out.right[at + i] += s;
        phase += hz / Tempo::sampleRate;
        bodyEnv *= bodyCoef;
        noiseEnv *= noiseCoef;
        pitchEnv *= pitchCoef;
    }
}

void DrumKit::Hat(AudioBuffer& out, long at, float velocity, bool open, uint64_t seed) const {
    if (at < 0) return;
    // One decay sets both the envelope and the length: by default 1 s for an open hat and 0.175 s
    // for a closed one.
    const float decay = open ? tone.openHatDecay : tone.hatDecay;
    const long n = Length(out, at, decay * 5.0f);
    Oscillator noise(Wave::Noise, 0.0f, uint32_t(seed) | 1u);
    // A few detuned squares give the metallic ring of a real hat under the noise.
    Oscillator metal[3] = {Oscillator(Wave::Square, 0.1f), Oscillator(Wave::Square, 0.4f),
                           Oscillator(Wave::Square, 0.7f)};
    // The ratios are not harmonic, so the squares do not fuse into one clear note. For a hatHz of
    // 9000 they run at 3870, 5490 and 7110 Hz.
    const float metalHz[3] = {tone.hatHz * 0.43f, tone.hatHz * 0.61f, tone.hatHz * 0.79f};
    Filter high(Filter::Mode::HighPass), band(Filter::Mode::BandPass);
    high.SetCutoff(tone.hatHz * 0.75f, 0.8f);
    band.SetCutoff(tone.hatHz, 1.0f);
    const float coef = Decay(decay);
    float env = 1.0f;
    // Places the hat by its seed in seven steps from -0.03 to about 0.23, so mostly a little to
    // the right.
    const float pan = static_cast<float>((seed % 7)) / 7.0f * 0.3f - 0.15f + 0.12f;
    const float gl = 1.0f - pan, gr = 1.0f + pan;
    for (long i = 0; i < n; ++i) {
        float raw = noise.Next(0.0f) * 0.7f;
        for (int k = 0; k < 3; ++k) raw += metal[k].Next(metalHz[k]) * 0.12f;
        const float s = (high.Process(raw) * 0.6f + band.Process(raw) * 0.6f) * env * velocity;
        const float attack = std::min(1.0f, float(i) / 12.0f);
        out.left[at + i] += s * gl * attack;
        out.right[at + i] += s * gr * attack;
        env *= coef;
    }
}

void DrumKit::Crash(AudioBuffer& out, long at, float velocity, uint64_t seed) const {
    if (at < 0) return;
    const long n = Length(out, at, tone.crashDecay * 6.0f);
    Oscillator noiseL(Wave::Noise, 0.0f, uint32_t(seed) | 1u),
        noiseR(Wave::Noise, 0.0f, uint32_t(seed >> 32) | 5u);
    // A filter keeps state from sample to sample, so each side needs its own pair.
    Filter highL(Filter::Mode::HighPass), highR(Filter::Mode::HighPass);
    Filter lowL(Filter::Mode::LowPass), lowR(Filter::Mode::LowPass);
    highL.SetCutoff(3500.0f);
    highR.SetCutoff(3700.0f);
    lowL.SetCutoff(11000.0f);
    lowR.SetCutoff(11000.0f);
    const float coef = Decay(tone.crashDecay);
    float env = 1.0f;
    for (long i = 0; i < n; ++i) {
        // The ramp of 96 frames is four times as long as the snare's, for a softer onset.
        const float attack = std::min(1.0f, float(i) / 96.0f);
        const float g = env * velocity * attack;
        out.left[at + i] += lowL.Process(highL.Process(noiseL.Next(0.0f))) * g;
        out.right[at + i] += lowR.Process(highR.Process(noiseR.Next(0.0f))) * g;
        env *= coef;
    }
}

void DrumKit::Tom(AudioBuffer& out, long at, float velocity, float hz) const {
    if (at < 0) return;
    const long n = Length(out, at, 0.5f);
    double phase = 0.0;
    float env = 1.0f, pitchEnv = 1.0f;
    const float coef = Decay(0.12f), pitchCoef = Decay(0.05f);
    for (long i = 0; i < n; ++i) {
        // hz is the pitch the tom settles on; it starts 1.6 times higher, so 100 Hz begins at 160
        // Hz.
        const float f = hz * (1.0f + 0.6f * pitchEnv);
        const float attack = std::min(1.0f, float(i) / 24.0f);
        const float s = FastSine(phase) * env * velocity * attack;
        out.left[at + i] += s;
        out.right[at + i] += s;
        phase += f / Tempo::sampleRate;
        env *= coef;
        pitchEnv *= pitchCoef;
    }
}

void DrumKit::Riser(AudioBuffer& out, long at, long lengthFrames, float velocity, uint64_t seed) const {
    if (at < 0) return;
    // Only the frame count is clipped. The sweep below still divides by lengthFrames, so a riser
    // cut by the buffer keeps its pace and stops part-way. A length of zero or less skips the loop
    // and with it that division.
    const long n = std::min<long>(lengthFrames, long(out.Frames()) - at);
    Oscillator noiseL(Wave::Noise, 0.0f, uint32_t(seed) | 1u),
        noiseR(Wave::Noise, 0.0f, uint32_t(seed >> 32) | 7u);
    Filter bandL(Filter::Mode::BandPass), bandR(Filter::Mode::BandPass);
    for (long i = 0; i < n; ++i) {
        const float x = float(i) / float(lengthFrames);
        // Recomputing the cutoff every 32 frames saves a pow and two filter updates per sample.
        // Frame 0 is included, so the bands are tuned before their first sample.
        if (i % 32 == 0) {
            // An exponential sweep covers equal musical intervals in equal times: half-way it is
            // at about 1549 Hz, not at the midpoint of 4150 Hz.
            const float hz = 300.0f * std::pow(8000.0f / 300.0f, x);
            bandL.SetCutoff(hz, 2.0f);
            bandR.SetCutoff(hz * 1.05f, 2.0f);
        }
        // Rises, then closes over its last 2 % so it ends without a click.
        const float g = velocity * x * x * std::min(1.0f, (1.0f - x) * 50.0f);
        // The squared rise holds the sound back: gain 0.25 at half-way, 0.96 at 98 %, then down to
        // about 0.49 at 99 %.
        out.left[at + i] += bandL.Process(noiseL.Next(0.0f)) * g;
        out.right[at + i] += bandR.Process(noiseR.Next(0.0f)) * g;
    }
}

}  // namespace bs
