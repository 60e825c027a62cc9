#pragma once
#include <array>
#include <vector>

#include "AudioBuffer.h"
#include "BusId.h"

namespace bs {

// Sums the buses of a song: per-bus gain, ducking under the kick (sidechain), sends to a shared
// reverb and echo, then levels the master and limits it below the ceiling.
class Mixer {
public:
    struct BusSettings {
        float gain = 1.0f;
        float sidechain = 0.0f;  // 0 = not ducked, 1 = fully silent at each kick
        float reverb = 0.0f;     // send levels
        float echo = 0.0f;
    };
    struct MasterSettings {
        float roomSize = 0.6f;
        float roomDamping = 0.45f;
        float reverbReturn = 1.0f;
        long echoFrames = 13500;  // a dotted eighth at 160 BPM
        float echoFeedback = 0.35f;
        float echoReturn = 0.6f;
        float targetRms = 0.2f;
        float ceiling = 0.891f;  // -1 dBFS
    };

    explicit Mixer(size_t frames);

    AudioBuffer& Bus(BusId id) { return buses[static_cast<size_t>(id)]; }
    void Configure(BusId id, const BusSettings& settings) { settings_[static_cast<size_t>(id)] = settings; }
    // Per-frame duck depth 0..1, 1 right after a kick.
    void SetDuck(std::vector<float> duck) { duckCurve = std::move(duck); }

    // Renders outFrames of master. With loop set, everything that rings past the end is folded
    // back onto the start, so the clip repeats seamlessly.
    AudioBuffer Mixdown(size_t outFrames, bool loop, const MasterSettings& master);
    // The master's look-ahead limiter: nothing of `audio` goes above `ceiling` (a loop's end
    // meets its start).
    static void LimitMaster(AudioBuffer& audio, float ceiling, bool loop);
    // Takes out any offset and drift below a few hertz (a loop's end meets its start).
    static void RemoveDc(AudioBuffer& audio, bool loop);

private:
    static constexpr size_t kBusCount = static_cast<size_t>(BusId::Count);
    std::array<AudioBuffer, kBusCount> buses;
    std::array<BusSettings, kBusCount> settings_;
    std::vector<float> duckCurve;
};

}  // namespace bs
