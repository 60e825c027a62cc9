#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

#include "AudioBuffer.h"

namespace bs {

// 16-bit PCM WAV at Tempo::sampleRate, mono or stereo.
class WavFile {
public:
    struct Info {
        int format = 0;  // 1 = PCM
        int channels = 0;
        int sampleRate = 0;
        int byteRate = 0;
        int blockAlign = 0;
        int bitsPerSample = 0;
        long frames = 0;
    };

    // Samples are clamped to -1..1; mono takes the mean of both sides.
    static std::vector<uint8_t> Encode(const AudioBuffer& audio, int channels);
    static void Write(const std::filesystem::path& path, const AudioBuffer& audio, int channels);
    // Reads a file this class wrote (throws std::runtime_error on anything else). Mono files
    // come back with both sides equal.
    static AudioBuffer Read(const std::filesystem::path& path, Info* info = nullptr);
    static Info Decode(const std::vector<uint8_t>& bytes, AudioBuffer* audio);
};

}  // namespace bs
