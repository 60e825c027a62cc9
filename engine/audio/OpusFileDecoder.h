#pragma once
#include <memory>
#include <string>

#include "engine/audio/AudioDecoder.h"

struct OggOpusFile;

namespace bs {

// An Ogg Opus file read through libopusfile: 48 kHz (Opus's own rate, the mixer's), any channel
// count mixed to stereo, exact sample positions (the encoder's delay and padding are trimmed).
class OpusFileDecoder : public AudioDecoder {
public:
    // Null, with `error` saying why, when the file is no Ogg Opus file or holds no audio.
    static std::unique_ptr<OpusFileDecoder> Open(const std::string& path, std::string& error);
    ~OpusFileDecoder() override;

    int64_t Frames() const override { return frames; }
    bool Seek(int64_t frame) override;
    int Read(int16_t* out, int frames) override;
    const std::string& Error() const override { return error; }

    // True when the bytes start like an Ogg file.
    static bool LooksLikeOgg(const char* head, size_t size);
    // libopusfile's error code in words.
    static std::string Describe(int code);

    // How far before a seek's target decoding starts, so the target comes out settled: 0.2 s.
    static constexpr int64_t settleFrames = 9600;

private:
    OpusFileDecoder(OggOpusFile* file, int64_t frames) : file(file), frames(frames) {}

    OggOpusFile* file;
    int64_t frames;
    std::string error;
};

}  // namespace bs
