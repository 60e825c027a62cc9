#include "Mixer.h"

#include <algorithm>
#include <cmath>

#include "EchoDelay.h"
#include "Limiter.h"
#include "Reverb.h"
#include "Tempo.h"

namespace bs {

Mixer::Mixer(size_t frames) {
    for (auto& b : buses) b = AudioBuffer(frames);
}

AudioBuffer Mixer::Mixdown(size_t outFrames, bool loop, const MasterSettings& master) {
    const size_t frames = buses[0].Frames();
    AudioBuffer sum(frames), reverbSend(frames), echoSend(frames);
    for (size_t b = 0; b < kBusCount; ++b) {
        AudioBuffer& bus = buses[b];
        const BusSettings& s = settings_[b];
        for (size_t i = 0; i < frames; ++i) {
            float g = s.gain;
            if (s.sidechain > 0.0f && i < duckCurve.size()) g *= 1.0f - s.sidechain * duckCurve[i];
            const float l = bus.left[i] * g, r = bus.right[i] * g;
            sum.left[i] += l;
            sum.right[i] += r;
            reverbSend.left[i] += l * s.reverb;
            reverbSend.right[i] += r * s.reverb;
            echoSend.left[i] += l * s.echo;
            echoSend.right[i] += r * s.echo;
        }
    }
    // Echoes feed the room too, so repeats sit in the same space.
    AudioBuffer echoes = EchoDelay(master.echoFrames, master.echoFeedback, 5000.0f).Process(echoSend);
    reverbSend.Mix(echoes, 0.3f);
    sum.Mix(echoes, master.echoReturn);
    sum.Mix(Reverb(master.roomSize, master.roomDamping).Process(reverbSend), master.reverbReturn);

    AudioBuffer out(outFrames);
    for (size_t i = 0; i < frames; ++i) {
        if (i >= outFrames && !loop) break;
        const size_t j = i % outFrames;
        out.left[j] += sum.left[i];
        out.right[j] += sum.right[i];
    }

    RemoveDc(out, loop);
    const float rms = out.Rms();
    if (rms > 0.0f) out.Scale(master.targetRms / rms);
    LimitMaster(out, master.ceiling, loop);
    return out;
}

void Mixer::RemoveDc(AudioBuffer& audio, bool loop) {
    // One pole at about 4 Hz: nothing anyone hears, but an offset (the arcade style's square bass
    // leaves one) wastes headroom, and the music's codec drops it anyway.
    constexpr float pole = 0.9995f;
    for (std::vector<float>* side : {&audio.left, &audio.right}) {
        std::vector<float>& x = *side;
        float lastIn = 0.0f, lastOut = 0.0f;
        if (loop && !x.empty()) {
            // Settle on one pass of the loop first, so its end meets its start.
            lastIn = x.back();
            for (float v : x) {
                lastOut = v - lastIn + pole * lastOut;
                lastIn = v;
            }
        }
        for (float& v : x) {
            const float in = v;
            v = in - lastIn + pole * lastOut;
            lastIn = in;
            lastOut = v;
        }
    }
}

void Mixer::LimitMaster(AudioBuffer& audio, float ceiling, bool loop) {
    Limiter(ceiling, Tempo::sampleRate / 400, 0.08f).Process(audio, loop);
}

}  // namespace bs
