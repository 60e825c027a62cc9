/*
 * Mixes, scales and measures stereo samples held in two vectors, which must stay equally long
 * because Frames() counts only the left one.
 */
#include "AudioBuffer.h"

#include <algorithm>
#include <cmath>

namespace bs {

void AudioBuffer::Resize(size_t frames) {
    left.resize(frames, 0.0f);
    right.resize(frames, 0.0f);
}

void AudioBuffer::Mix(const AudioBuffer& other, float gain, size_t offset) {
    // Checked first because the unsigned subtraction below would wrap. With 10 frames and offset
    // 8, only 2 are mixed.
    if (offset >= Frames()) return;
    const size_t n = std::min(other.Frames(), Frames() - offset);
    for (size_t i = 0; i < n; ++i) {
        left[offset + i] += other.left[i] * gain;
        right[offset + i] += other.right[i] * gain;
    }
}

void AudioBuffer::Scale(float gain) {
    for (auto& s : left) s *= gain;
    for (auto& s : right) s *= gain;
}

float AudioBuffer::Peak() const {
    float peak = 0.0f;
    for (float s : left) peak = std::max(peak, std::fabs(s));
    for (float s : right) peak = std::max(peak, std::fabs(s));
    return peak;
}

float AudioBuffer::Rms() const {
    if (left.empty()) return 0.0f;
    double sum = 0.0;
    for (size_t i = 0; i < left.size(); ++i) sum += double(left[i]) * left[i] + double(right[i]) * right[i];
    // The mean is over both channels, hence twice the frame count.
    return static_cast<float>(std::sqrt(sum / (2.0 * double(left.size()))));
}

}  // namespace bs
