/*
 * Runs a buffer through two crossed delay lines and returns only the repeats, cut to the input's
 * length.
 */
#include "EchoDelay.h"

#include <vector>

#include "Filter.h"

namespace bs {

EchoDelay::EchoDelay(long delayFrames, float feedback, float toneHz)
    : delayFrames(delayFrames), feedback(feedback), toneHz(toneHz) {}

AudioBuffer EchoDelay::Process(const AudioBuffer& in) const {
    AudioBuffer out(in.Frames());
    // The line length is the delay, so delayFrames must be at least 1.
    std::vector<float> lineL(delayFrames, 0.0f), lineR(delayFrames, 0.0f);
    Filter toneL, toneR, lowCutL(Filter::Mode::HighPass), lowCutR(Filter::Mode::HighPass);
    toneL.SetCutoff(toneHz);
    toneR.SetCutoff(toneHz);
    lowCutL.SetCutoff(250.0f);
    lowCutR.SetCutoff(250.0f);
    size_t pos = 0;
    for (size_t i = 0; i < in.Frames(); ++i) {
        // Read before the slot is overwritten below: it holds what went in delayFrames ago. With
        // feedback 0.5 and the filters left aside, a pulse returns at 1.0 left, 0.5 right, then
        // 0.25 left.
        const float dl = lineL[pos], dr = lineR[pos];
        out.left[i] = dl;
        out.right[i] = dr;
        const float mono = (in.left[i] + in.right[i]) * 0.5f;
        // Input enters on the left; each repeat crosses to the other side.
        lineL[pos] = lowCutL.Process(toneL.Process(mono + dr * feedback));
        lineR[pos] = lowCutR.Process(toneR.Process(dl * feedback));
        if (++pos == lineL.size()) pos = 0;
    }
    return out;
}

}  // namespace bs
