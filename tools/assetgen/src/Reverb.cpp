/*
 * Turns a buffer into room sound: both channels are summed to one signal that feeds separate left
 * and right banks of delay lines. The lines keep their contents between calls, so reusing an
 * object carries the old tail into the next buffer. Output is as long as the input, so a tail
 * needs silent frames at the input's end.
 */
#include "Reverb.h"

namespace bs {

namespace {
constexpr int kCombLengths[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kPassLengths[] = {556, 441, 341, 225};
constexpr int kStereoSpread = 23;
// The classic tunings are for 44.1 kHz.
size_t Scaled(int length) {
    return static_cast<size_t>(length * 48000 / 44100);
}
}  // namespace

// A roomSize of 0.6 gives a feedback of 0.868 and 1 gives 0.98; it must stay below 1 for the tail
// to die away.
Reverb::Reverb(float roomSize, float damping) : feedback(0.7f + 0.28f * roomSize), damping(damping) {
    for (int len : kCombLengths) {
        combsL.push_back({std::vector<float>(Scaled(len), 0.0f)});
        combsR.push_back({std::vector<float>(Scaled(len + kStereoSpread), 0.0f)});
    }
    for (int len : kPassLengths) {
        passesL.push_back({std::vector<float>(Scaled(len), 0.0f)});
        passesR.push_back({std::vector<float>(Scaled(len + kStereoSpread), 0.0f)});
    }
}

float Reverb::ProcessChannel(float x, std::vector<Comb>& combs, std::vector<AllPass>& passes) {
    float out = 0.0f;
    for (auto& c : combs) {
        const float y = c.line[c.pos];
        // This low-pass inside the loop makes high tones fade sooner than low ones.
        c.store = y * (1.0f - damping) + c.store * damping;
        c.line[c.pos] = x + c.store * feedback;
        if (++c.pos == c.line.size()) c.pos = 0;
        out += y;
    }
    for (auto& p : passes) {
        const float b = p.line[p.pos];
        p.line[p.pos] = out + b * 0.5f;
        if (++p.pos == p.line.size()) p.pos = 0;
        out = b - out;
    }
    return out;
}

AudioBuffer Reverb::Process(const AudioBuffer& in) {
    AudioBuffer out(in.Frames());
    for (size_t i = 0; i < in.Frames(); ++i) {
        const float x = (in.left[i] + in.right[i]) * 0.015f;
        out.left[i] = ProcessChannel(x, combsL, passesL);
        out.right[i] = ProcessChannel(x, combsR, passesR);
    }
    return out;
}

}  // namespace bs
