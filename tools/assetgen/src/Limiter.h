#pragma once
#include "AudioBuffer.h"

namespace bs {

// Look-ahead peak limiter: the gain starts falling before a peak arrives, so nothing is clipped
// and nothing is distorted. In circular mode the buffer is treated as a loop, so its gain at the
// end meets its gain at the start.
class Limiter {
public:
    Limiter(float ceiling, long lookaheadFrames, float releaseSeconds)
        : ceiling(ceiling), lookahead(lookaheadFrames), releaseSeconds(releaseSeconds) {}

    void Process(AudioBuffer& buffer, bool circular) const;

private:
    float ceiling;
    long lookahead;
    float releaseSeconds;
};

}  // namespace bs
