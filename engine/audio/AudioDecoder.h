#pragma once
#include <cstdint>
#include <string>

namespace bs {

// A source of 16-bit stereo frames at the device rate (AudioFormat), read in order from any
// position. Used from one thread at a time (a stream's worker).
class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;
    // Frames in the whole sound.
    virtual int64_t Frames() const = 0;
    // The next Read starts at `frame` (0 .. Frames()). False when the decoder cannot get there.
    virtual bool Seek(int64_t frame) = 0;
    // Up to `frames` interleaved frames into `out`; fewer at the end, 0 at the end. Negative on a
    // fault in the data, with Error() saying what.
    virtual int Read(int16_t* out, int frames) = 0;
    virtual const std::string& Error() const = 0;
};

}  // namespace bs
