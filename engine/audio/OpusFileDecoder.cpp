/*
 * Decodes Ogg Opus files to 16-bit stereo through libopusfile. Open checks the file, learns its
 * length and hands the library's handle to a new decoder, which keeps it until its destructor.
 * Seek and Read share that handle and so one read position: each Read carries on where the last
 * call stopped, and Seek itself uses Read to reach its target. Failures leave their wording in
 * `error`.
 */
#include "engine/audio/OpusFileDecoder.h"

#include <fmt/format.h>
#include <opusfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace bs {

std::string OpusFileDecoder::Describe(int code) {
    switch (code) {
        case OP_EREAD:
            return "read error";
        case OP_EFAULT:
            return "out of memory or internal fault";
        case OP_EIMPL:
            return "uses a feature the decoder lacks";
        case OP_EINVAL:
            return "invalid request";
        case OP_ENOTFORMAT:
            return "not an Ogg Opus file";
        case OP_EBADHEADER:
            return "damaged Opus header";
        case OP_EVERSION:
            return "unknown Opus version";
        case OP_EBADLINK:
            return "damaged Ogg stream";
        case OP_ENOSEEK:
            return "the file cannot be seeked";
        case OP_EBADTIMESTAMP:
            return "damaged timestamps";
        case OP_EBADPACKET:
            return "damaged audio packet";
        case OP_HOLE:
            return "a gap in the audio data";
        default:
            return fmt::format("decoder error {}", code);
    }
}

// The size is tested first, so a shorter head is never read past its end. Other Ogg audio begins
// with the same four bytes, so Open still has to decide.
bool OpusFileDecoder::LooksLikeOgg(const char* head, size_t size) {
    return size >= 4 && std::memcmp(head, "OggS", 4) == 0;
}

std::unique_ptr<OpusFileDecoder> OpusFileDecoder::Open(const std::string& path, std::string& error) {
    int code = 0;
    OggOpusFile* file = op_open_file(path.c_str(), &code);
    if (!file) {
        error = Describe(code);
        return nullptr;
    }
    const ogg_int64_t total = op_pcm_total(file, -1);
    // No decoder owns the handle yet, so this path frees it. A negative total is an error code;
    // zero is not, hence its own text.
    if (total <= 0) {
        op_free(file);
        error = total < 0 ? Describe(static_cast<int>(total)) : "the file holds no audio";
        return nullptr;
    }
    return std::unique_ptr<OpusFileDecoder>(new OpusFileDecoder(file, total));
}

OpusFileDecoder::~OpusFileDecoder() {
    op_free(file);
}

bool OpusFileDecoder::Seek(int64_t frame) {
    // A target equal to the length is allowed: it stands at the end, where Read returns 0.
    if (frame < 0 || frame > frames) return false;
    // libopusfile lands on the exact frame, but the decoder's state needs longer than its own
    // pre-roll to settle (the first tenth of a second comes out several dB off): decode from a
    // little earlier and drop that.
    const int64_t from = std::max<int64_t>(0, frame - settleFrames);
    // For frame 100000 decoding starts at 90400 and drops 9600 frames; for frame 5000 it starts at
    // 0 and drops 4800, then 200.
    const int code = op_pcm_seek(file, from);
    if (code != 0) {
        error = Describe(code);
        return false;
    }
    std::vector<int16_t> dropped(2 * 4800);
    for (int64_t at = from; at < frame;) {
        const int got = Read(dropped.data(), static_cast<int>(std::min<int64_t>(4800, frame - at)));
        if (got <= 0) return false;
        at += got;
    }
    return true;
}

int OpusFileDecoder::Read(int16_t* out, int count) {
    int done = 0;
    while (done < count) {
        // The size is counted in single samples but the result in frames: with 120 of 480 frames
        // done, 720 samples are asked for, written from out + 240.
        const int got = op_read_stereo(file, out + 2 * done, 2 * (count - done));
        if (got == OP_HOLE) continue;  // a lost page: the decoder carries on after it
        if (got < 0) {
            // Frames decoded before the failure are still handed over; -1 is returned only when
            // this call produced none.
            error = Describe(got);
            return done > 0 ? done : -1;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

}  // namespace bs
