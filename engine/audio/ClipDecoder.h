#pragma once
#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDecoder.h"

namespace bs {

// Reads a clip already decoded in memory (a WAV file), so such a file streams like any other.
class ClipDecoder : public AudioDecoder {
public:
    explicit ClipDecoder(std::shared_ptr<const AudioClip> clip) : clip(std::move(clip)) {}

    int64_t Frames() const override { return clip->Frames(); }
    bool Seek(int64_t frame) override {
        if (frame < 0 || frame > clip->Frames()) return false;
        at = frame;
        return true;
    }
    int Read(int16_t* out, int frames) override {
        const int n = static_cast<int>(std::min<int64_t>(frames, clip->Frames() - at));
        if (n <= 0) return 0;
        std::memcpy(out, clip->Samples() + 2 * at, static_cast<size_t>(n) * 2 * sizeof(int16_t));
        at += n;
        return n;
    }
    const std::string& Error() const override { return error; }

private:
    std::shared_ptr<const AudioClip> clip;
    int64_t at = 0;
    std::string error;
};

}  // namespace bs
