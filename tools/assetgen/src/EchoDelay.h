#pragma once
#include "AudioBuffer.h"

namespace bs {

// Ping-pong echo: repeats bounce between the sides and darken as they fade.
class EchoDelay {
public:
    EchoDelay(long delayFrames, float feedback, float toneHz);

    // Returns the wet signal of the whole buffer.
    AudioBuffer Process(const AudioBuffer& in) const;

private:
    long delayFrames;
    float feedback;
    float toneHz;
};

}  // namespace bs
