#pragma once

namespace bs {

// The one format the mixer works in: float stereo, interleaved, at the device rate. The device is
// opened in exactly this format (SDL converts if the hardware wants something else), so clips
// are converted to it once at load and the mixer never resamples.
struct AudioFormat {
    static constexpr int Rate = 48000;
    static constexpr int Channels = 2;
    // 10 ms: low latency, and a whole number of milliseconds, which devices that pace themselves
    // on a millisecond timer (SDL's disk and dummy drivers) keep exactly.
    static constexpr int BufferFrames = 480;
};

}  // namespace bs
