#pragma once
#include <cstddef>
#include <vector>

namespace bs {

// Stereo float samples at Tempo::sampleRate; nominal range -1..1.
class AudioBuffer {
public:
    AudioBuffer() = default;
    explicit AudioBuffer(size_t frames) : left(frames, 0.0f), right(frames, 0.0f) {}

    size_t Frames() const { return left.size(); }
    void Resize(size_t frames);
    void Add(size_t frame, float l, float r) {
        if (frame < left.size()) {
            left[frame] += l;
            right[frame] += r;
        }
    }
    // Adds other * gain starting at frame offset (samples past the end are dropped).
    void Mix(const AudioBuffer& other, float gain, size_t offset = 0);
    void Scale(float gain);
    float Peak() const;
    float Rms() const;

    std::vector<float> left;
    std::vector<float> right;
};

}  // namespace bs
