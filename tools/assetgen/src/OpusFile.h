#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "AudioBuffer.h"

namespace bs {

// Music stored as Ogg Opus: stereo, 48 kHz (Opus's own rate, so nothing is resampled), exact
// length (the encoder's delay and padding are trimmed by the file's sample positions).
class OpusFile {
public:
    // 160 kbit/s: transparent for this music at a tenth of the WAV's size.
    static constexpr int bitrate = 160000;

    // Encodes `audio`. The Ogg stream's serial number is fixed by `serial` (the file name's
    // hash, say) so the same music gives the same bytes on every run. Throws on failure.
    static void Write(const std::filesystem::path& path, const AudioBuffer& audio, uint32_t serial);
    // Encodes `audio` so that its decoded peak stays at or under `ceiling`: a lossy codec lets
    // the peaks of a limited master overshoot (by up to 1 dB here), so when an encoding does,
    // the master's peaks are limited that much lower and it is encoded again. `loop`: the
    // audio is a loop (its limiter wraps). Returns the decoded audio.
    static AudioBuffer WriteUnder(const std::filesystem::path& path, const AudioBuffer& audio,
                                  uint32_t serial, float ceiling, bool loop);
    // Decodes a file (throws std::runtime_error naming the file on anything unreadable).
    static AudioBuffer Read(const std::filesystem::path& path);
    // A stable 32-bit hash of a name, for serial numbers.
    static uint32_t SerialOf(const std::string& name);
};

}  // namespace bs
