#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bs {

// A sound decoded once at load, held in the mixer's format (AudioFormat: float stereo at the
// device rate). Immutable after creation, so players and the mixer thread share it freely.
class AudioClip {
public:
    // Loads a WAV file. On failure returns null and sets `error` to a line naming the file and
    // what is wrong with it.
    static std::shared_ptr<AudioClip> Load(const std::string& path, std::string& error);
    // The same from WAV bytes in memory; `name` is used in the clip and in error messages.
    static std::shared_ptr<AudioClip> LoadFromMemory(const void* data, size_t size, const std::string& name,
                                                     std::string& error);
    // Wraps samples already in the mixer's format (interleaved left, right). Null if empty.
    static std::shared_ptr<AudioClip> FromFrames(std::vector<float> stereo, std::string name);

    const std::string& Name() const { return name; }
    int64_t Frames() const { return static_cast<int64_t>(samples.size() / 2); }
    double Length() const;  // seconds
    const float* Samples() const { return samples.data(); }

private:
    AudioClip(std::vector<float> stereo, std::string name);

    std::vector<float> samples;
    std::string name;
};

}  // namespace bs
