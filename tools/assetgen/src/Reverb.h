#pragma once
#include <vector>

#include "AudioBuffer.h"

namespace bs {

// A small Schroeder/Freeverb-style room: parallel damped combs, then series all-passes.
class Reverb {
public:
    Reverb(float roomSize, float damping);

    // Returns the wet signal of the whole buffer (input summed to mono, output in stereo).
    AudioBuffer Process(const AudioBuffer& in);

private:
    struct Comb {
        std::vector<float> line;
        size_t pos = 0;
        float store = 0;
    };
    struct AllPass {
        std::vector<float> line;
        size_t pos = 0;
    };
    float ProcessChannel(float x, std::vector<Comb>& combs, std::vector<AllPass>& passes);

    float feedback;
    float damping;
    std::vector<Comb> combsL, combsR;
    std::vector<AllPass> passesL, passesR;
};

}  // namespace bs
