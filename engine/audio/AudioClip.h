#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bs {

// A sound decoded once at load, stereo at the device rate (AudioFormat), held as 16-bit samples:
// half the memory of floats, and no finer than the music is mastered. Immutable after creation,
// so players and the mixer thread share it freely.
class AudioClip {
public:
    // Loads a WAV or an Ogg Opus file. On failure returns null and sets `error` to a line naming the file and
    // what is wrong with it.
    static std::shared_ptr<AudioClip> Load(const std::string& path, std::string& error);
    // The same from WAV bytes in memory; `name` is used in the clip and in error messages.
    static std::shared_ptr<AudioClip> LoadFromMemory(const void* data, size_t size, const std::string& name,
                                                     std::string& error);
    // Samples in -1..1 at the device rate, interleaved left, right (clamped, kept to 16 bits).
    // Null if empty.
    static std::shared_ptr<AudioClip> FromFrames(std::vector<float> stereo, std::string name);

    const std::string& Name() const { return name; }
    int64_t Frames() const { return static_cast<int64_t>(samples.size() / 2); }
    double Length() const;  // seconds
    // Interleaved left, right; full scale is 32768.
    const int16_t* Samples() const { return samples.data(); }
    static constexpr float kFullScale = 32768.0f;
    // Sample i (interleaved) in -1..1.
    float Sample(size_t i) const { return static_cast<float>(samples[i]) / kFullScale; }
    size_t Bytes() const { return samples.size() * sizeof(int16_t); }

private:
    AudioClip(std::vector<int16_t> stereo, std::string name);
    static std::shared_ptr<AudioClip> LoadOpus(const std::string& path, std::string& error);

    std::vector<int16_t> samples;
    std::string name;
};

}  // namespace bs
