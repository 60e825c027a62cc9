/*
 * Makes clips of interleaved 16-bit stereo samples from files, WAV bytes or float frames. Load
 * checks the path and looks at the first bytes: an Ogg file goes to LoadOpus, and anything else is
 * read whole and handed to LoadFromMemory, where SDL decodes it and converts it to the mixer's
 * rate and channels. The float paths meet in ToShorts, while Opus samples arrive as 16-bit
 * already. The loaders build the clip only after their last check, so a failure gives null and an
 * error, not a partial clip.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/audio/AudioFormat.h"
#include "engine/audio/OpusFileDecoder.h"

namespace bs {

namespace {

std::string Failure(const std::string& name, const std::string& what) {
    return fmt::format("Cannot load audio clip \"{}\": {}", name, what);
}

}  // namespace

namespace {

// An odd last value is dropped, so that the result holds whole left and right pairs. The upper
// limit lies one step below 1 because 1.0 * 32768 does not fit in an int16_t: 1.0 becomes 32767,
// -1.0 becomes -32768 and 0.5 becomes 16384.
std::vector<int16_t> ToShorts(const float* in, size_t count) {
    std::vector<int16_t> out(count / 2 * 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(in[i], -1.0f, 32767.0f / 32768.0f) * 32768.0f));
    return out;
}

}  // namespace

AudioClip::AudioClip(std::vector<int16_t> stereo, std::string name)
    : samples(std::move(stereo)), name(std::move(name)) {}

double AudioClip::Length() const {
    return static_cast<double>(Frames()) / AudioFormat::Rate;
}

std::shared_ptr<AudioClip> AudioClip::FromFrames(std::vector<float> stereo, std::string name) {
    // Fewer than two values do not make one stereo frame.
    if (stereo.size() < 2) return nullptr;
    return std::shared_ptr<AudioClip>(new AudioClip(ToShorts(stereo.data(), stereo.size()), std::move(name)));
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path, std::string& error) {
    // With an error code the filesystem calls report trouble through it instead of throwing.
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        error = Failure(path, "file not found");
        return nullptr;
    }
    // Caught here because some systems let a directory be opened and fail only at the read, with a
    // less helpful message.
    if (!std::filesystem::is_regular_file(status)) {
        error = Failure(path, "not a regular file");
        return nullptr;
    }
    {
        // An Ogg Opus file is decoded whole (a stream is the better holder of long music).
        char head[4] = {};
        std::ifstream probe(path, std::ios::binary);
        probe.read(head, sizeof head);
        // The count goes along because the file may be shorter than four bytes.
        if (OpusFileDecoder::LooksLikeOgg(head, static_cast<size_t>(probe.gcount())))
            return LoadOpus(path, error);
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = Failure(path, fmt::format("cannot open file ({})", std::strerror(errno)));
        return nullptr;
    }
    // One read of the whole file: a byte-wise iterator copy is slow for minutes of music.
    std::vector<char> bytes(static_cast<size_t>(std::filesystem::file_size(path, ec)));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A short read is an error too, as the rest of the buffer would play as silence. An empty file
    // passes, and LoadFromMemory names that case.
    if (ec || in.bad() || in.gcount() != static_cast<std::streamsize>(bytes.size())) {
        error = Failure(path, "read error");
        return nullptr;
    }
    return LoadFromMemory(bytes.data(), bytes.size(), path, error);
}

// No conversion follows the decoder, so its Read has to deliver interleaved stereo at the device
// rate.
std::shared_ptr<AudioClip> AudioClip::LoadOpus(const std::string& path, std::string& error) {
    std::string why;
    auto decoder = OpusFileDecoder::Open(path, why);
    if (!decoder) {
        error = Failure(path, why);
        return nullptr;
    }
    std::vector<int16_t> samples(static_cast<size_t>(decoder->Frames()) * 2);
    int64_t at = 0;
    while (at < decoder->Frames()) {
        // Both at and got count frames, and a frame is two samples: with 48000 frames done, the
        // next read writes from sample 96000. The limit keeps each read within what is left of the
        // buffer.
        const int got = decoder->Read(samples.data() + 2 * at,
                                      static_cast<int>(std::min<int64_t>(decoder->Frames() - at, 48000)));
        // Zero has to end the loop as well, since at would no longer move.
        if (got <= 0) {
            error = Failure(path, got < 0 ? decoder->Error() : "the audio ends before its stated length");
            return nullptr;
        }
        at += got;
    }
    return std::shared_ptr<AudioClip>(new AudioClip(std::move(samples), path));
}

std::shared_ptr<AudioClip> AudioClip::LoadFromMemory(const void* data, size_t size, const std::string& name,
                                                     std::string& error) {
    if (size == 0) {
        error = Failure(name, "the file is empty, not a WAV file");
        return nullptr;
    }
    // SDL reads straight from the caller's bytes without copying them, so they have to stay valid
    // until the WAV is decoded.
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) {
        error = Failure(name, fmt::format("cannot read it ({})", SDL_GetError()));
        return nullptr;
    }
    SDL_AudioSpec spec{};
    Uint8* pcm = nullptr;
    Uint32 pcmBytes = 0;
    // The 1 makes SDL close rw, on failure too, so no path here closes it.
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &pcm, &pcmBytes)) {
        error = Failure(name, fmt::format("not a valid WAV file ({})", SDL_GetError()));
        return nullptr;
    }
    // Owns the decoded PCM until we leave, whatever path we take.
    std::unique_ptr<Uint8, void (*)(Uint8*)> pcmOwner(pcm, SDL_FreeWAV);

    // 16-bit stereo gives 16 / 8 * 2 = 4 bytes a frame. The check below also keeps the later
    // division from a zero.
    const int bytesPerFrame = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
    if (bytesPerFrame <= 0 || pcmBytes < static_cast<Uint32>(bytesPerFrame)) {
        error = Failure(name, "the WAV file holds no audio");
        return nullptr;
    }

    // Converted in one piece (not streamed), so the resampler sees the whole clip and its length
    // comes out as the source length times the rate ratio.
    SDL_AudioCVT cvt;
    // The target is float even though the clip keeps 16 bits, so that converted and unconverted
    // audio both go through ToShorts.
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, AudioFormat::Channels,
                          AudioFormat::Rate) < 0) {
        error = Failure(
            name, fmt::format("cannot convert its audio ({} channels at {} Hz) to the mixer format ({})",
                              spec.channels, spec.freq, SDL_GetError()));
        return nullptr;
    }
    // Cuts off a partial last frame: 1003 bytes at 4 a frame leave 1000.
    const Uint32 usable = pcmBytes / bytesPerFrame * bytesPerFrame;
    std::vector<int16_t> samples;
    if (cvt.needed) {
        cvt.len = static_cast<int>(usable);
        // SDL converts in place, and the data may grow up to len_mult times on the way, so the
        // buffer needs room for that from the start.
        std::vector<Uint8> work(static_cast<size_t>(usable) * cvt.len_mult + 64);
        std::memcpy(work.data(), pcm, usable);
        // From here on pcm points at freed memory; this has to stay after the copy, and nothing
        // further down this branch may read pcm.
        pcmOwner.reset();  // the file's bytes are not needed beside the converted copy
        cvt.buf = work.data();
        if (SDL_ConvertAudio(&cvt) != 0) {
            error = Failure(name, fmt::format("cannot convert its audio ({})", SDL_GetError()));
            return nullptr;
        }
        // len_cvt is the length in bytes after the conversion, hence the division.
        samples = ToShorts(reinterpret_cast<const float*>(work.data()),
                           static_cast<size_t>(cvt.len_cvt) / sizeof(float));
    } else {
        samples = ToShorts(reinterpret_cast<const float*>(pcm), usable / sizeof(float));
    }
    // Audio of a few frames can come out of the resampler as nothing.
    if (samples.empty()) {
        error = Failure(name, "the WAV file holds no audio");
        return nullptr;
    }
    return std::shared_ptr<AudioClip>(new AudioClip(std::move(samples), name));
}

}  // namespace bs
