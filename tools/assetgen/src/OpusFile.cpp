/*
 * Encodes stereo buffers to Ogg Opus through libopusenc and decodes them again through opusfile,
 * reporting failures as a runtime_error that starts with the path. WriteUnder joins the two
 * halves: it writes, reads the same file back, measures the decoded peak and repeats with a lower
 * limit until the peak fits. The methods share no state but the file on disk. Library handles sit
 * in unique_ptr, so a throw releases them as well.
 */
#include "OpusFile.h"

#include <opusenc.h>
#include <opusfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Mixer.h"
#include "Tempo.h"

namespace bs {

namespace {

std::runtime_error Fault(const std::filesystem::path& path, const std::string& what) {
    return std::runtime_error(path.string() + ": " + what);
}

}  // namespace

uint32_t OpusFile::SerialOf(const std::string& name) {
    uint32_t h = 2166136261u;  // FNV-1a
    // Reading the bytes as unsigned keeps the hash of a non-ASCII name independent of whether
    // plain char is signed. The product wraps modulo 2^32.
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

void OpusFile::Write(const std::filesystem::path& path, const AudioBuffer& audio, uint32_t serial) {
    if (audio.Frames() == 0) throw Fault(path, "no audio to encode");
    std::unique_ptr<OggOpusComments, void (*)(OggOpusComments*)> comments(ope_comments_create(),
                                                                          ope_comments_destroy);
    if (!comments) throw Fault(path, "cannot create the Opus comments");
    int error = 0;
    std::unique_ptr<OggOpusEnc, void (*)(OggOpusEnc*)> enc(
        ope_encoder_create_file(path.string().c_str(), comments.get(), Tempo::sampleRate, 2, 0, &error),
        ope_encoder_destroy);
    if (!enc) throw Fault(path, std::string("cannot create the Opus encoder: ") + ope_strerror(error));
    auto ctl = [&](int code) {
        if (code != OPE_OK)
            throw Fault(path, std::string("Opus encoder setting refused: ") + ope_strerror(code));
    };
    // The mask clears the top bit so the serial fits a non-negative opus_int32; serials that
    // differ in that bit alone become equal.
    ctl(ope_encoder_ctl(enc.get(), OPE_SET_SERIALNO(static_cast<opus_int32>(serial & 0x7fffffff))));
    ctl(ope_encoder_ctl(enc.get(), OPUS_SET_BITRATE(bitrate)));
    ctl(ope_encoder_ctl(enc.get(), OPUS_SET_COMPLEXITY(10)));
    ctl(ope_encoder_ctl(enc.get(), OPUS_SET_SIGNAL(OPUS_SIGNAL_MUSIC)));
    // Written in pieces: an interleaved copy of minutes of music is not needed at once.
    constexpr size_t piece = 48000;
    std::vector<float> interleaved(piece * 2);
    for (size_t at = 0; at < audio.Frames(); at += piece) {
        // The last piece is shorter: 100000 frames go out as 48000, 48000 and 4000.
        const size_t n = std::min(piece, audio.Frames() - at);
        for (size_t i = 0; i < n; ++i) {
            interleaved[2 * i] = std::clamp(audio.left[at + i], -1.0f, 1.0f);
            interleaved[2 * i + 1] = std::clamp(audio.right[at + i], -1.0f, 1.0f);
        }
        const int code = ope_encoder_write_float(enc.get(), interleaved.data(), static_cast<int>(n));
        if (code != OPE_OK) throw Fault(path, std::string("cannot encode: ") + ope_strerror(code));
    }
    // Draining pushes out what the encoder still buffers and finishes the stream; destroying the
    // encoder alone would lose the end.
    const int code = ope_encoder_drain(enc.get());
    if (code != OPE_OK) throw Fault(path, std::string("cannot finish the file: ") + ope_strerror(code));
}

AudioBuffer OpusFile::WriteUnder(const std::filesystem::path& path, const AudioBuffer& audio, uint32_t serial,
                                 float ceiling, bool loop) {
    float limit = ceiling;
    for (int attempt = 0;; ++attempt) {
        // Starting from the untouched input keeps limiting from piling up over the attempts.
        AudioBuffer source = audio;
        // Only the peaks come down (the master's own limiter, set lower by the overshoot), so
        // the music keeps its loudness.
        if (attempt > 0) Mixer::LimitMaster(source, limit, loop);
        Write(path, source, serial);
        AudioBuffer decoded = Read(path);
        const float peak = decoded.Peak();
        if (peak <= ceiling) return decoded;
        if (attempt == 8) throw Fault(path, "the decoded peak stays above the ceiling");
        // With a ceiling of 0.891 and a decoded peak of 0.95 the factor is about 0.921, so the
        // limit drops to about 0.821. The exponent and the 0.995 go a little past the measured
        // overshoot, so the loop settles sooner.
        limit *= std::pow(ceiling / peak, 1.2f) * 0.995f;
    }
}

AudioBuffer OpusFile::Read(const std::filesystem::path& path) {
    int error = 0;
    std::unique_ptr<OggOpusFile, void (*)(OggOpusFile*)> file(op_open_file(path.string().c_str(), &error),
                                                              op_free);
    if (!file) throw Fault(path, "not a readable Ogg Opus file (error " + std::to_string(error) + ")");
    // An index of -1 asks for the length of the whole file; an error comes back negative and is
    // refused together with an empty file.
    const ogg_int64_t total = op_pcm_total(file.get(), -1);
    if (total <= 0) throw Fault(path, "holds no audio");
    AudioBuffer out(static_cast<size_t>(total));
    // 5760 frames are 120 ms at 48 kHz, the longest Opus packet.
    std::vector<float> pcm(5760 * 2);
    size_t at = 0;
    while (at < out.Frames()) {
        const int got = op_read_float_stereo(file.get(), pcm.data(), static_cast<int>(pcm.size()));
        // A hole is a gap in the data, not its end, so reading goes on; any shortfall is caught by
        // the length check after the loop.
        if (got == OP_HOLE) continue;
        if (got < 0) throw Fault(path, "damaged audio data (error " + std::to_string(got) + ")");
        if (got == 0) break;
        // The read takes the buffer size in floats but returns frames per channel, hence the
        // factor 2 in the indices.
        for (int i = 0; i < got && at < out.Frames(); ++i, ++at) {
            out.left[at] = pcm[2 * static_cast<size_t>(i)];
            out.right[at] = pcm[2 * static_cast<size_t>(i) + 1];
        }
    }
    if (at != out.Frames()) throw Fault(path, "the audio ends before its stated length");
    return out;
}

}  // namespace bs
