#include "engine/audio/AudioStream.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFormat.h"
#include "engine/audio/ClipDecoder.h"
#include "engine/audio/OpusFileDecoder.h"

namespace bs {

namespace {

// What the worker decodes between two looks at the ring: 40 ms, a copy of 8 KB under the lock.
constexpr int chunkFrames = 1920;
// What a read keeps behind it: a tenth of a second.
constexpr int64_t historyFrames = AudioFormat::Rate / 10;
// What a restart waits for before the voice may start: a tenth of a second.
constexpr int64_t primeFrames = AudioFormat::Rate / 10;
// The worker looks for freed space this often; the mixer never wakes it (no system call on the
// audio thread), and the ring holds far more than one period.
constexpr auto pollPeriod = std::chrono::milliseconds(10);

}  // namespace

std::shared_ptr<AudioStream> AudioStream::Open(const std::string& path, std::string& error) {
    auto fail = [&](const std::string& what) {
        error = fmt::format("Cannot load audio clip \"{}\": {}", path, what);
        return nullptr;
    };
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return fail("file not found");
    if (!std::filesystem::is_regular_file(status)) return fail("not a regular file");
    char head[4] = {};
    size_t got = 0;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return fail("cannot open file");
        in.read(head, sizeof head);
        got = static_cast<size_t>(in.gcount());
    }
    if (got == 0) return fail("the file is empty, not an Ogg Opus or WAV file");
    std::unique_ptr<AudioDecoder> decoder;
    if (OpusFileDecoder::LooksLikeOgg(head, got)) {
        std::string why;
        decoder = OpusFileDecoder::Open(path, why);
        if (!decoder) return fail(why);
    } else {
        if (got < 4 || std::memcmp(head, "RIFF", 4) != 0) return fail("not an Ogg Opus or WAV file");
        // A WAV file is decoded whole (they are the short ones) and streamed from memory.
        auto clip = AudioClip::Load(path, error);
        if (!clip) return nullptr;
        decoder = std::make_unique<ClipDecoder>(std::move(clip));
    }
    return std::make_shared<AudioStream>(std::move(decoder), path);
}

AudioStream::AudioStream(std::unique_ptr<AudioDecoder> source, std::string streamName, int64_t size)
    : decoder(std::move(source)),
      name(std::move(streamName)),
      frames(decoder->Frames()),
      ringFrames(std::max<int64_t>(size, historyFrames + 2 * chunkFrames)),
      ring(static_cast<size_t>(ringFrames) * 2, 0) {
    worker = std::thread([this] { Run(); });
}

AudioStream::~AudioStream() {
    {
        std::lock_guard guard(lock);
        stopping = true;
    }
    wake.notify_all();
    worker.join();
}

double AudioStream::Length() const {
    return static_cast<double>(frames) / AudioFormat::Rate;
}

std::string AudioStream::DecodeError() const {
    std::lock_guard guard(lock);
    return decodeError;
}

int64_t AudioStream::Buffered() const {
    std::lock_guard guard(lock);
    return end - begin;
}

void AudioStream::Restart(int64_t at, double waitSeconds) {
    std::unique_lock guard(lock);
    if (at >= begin && at < end) {
        begin = at;  // decoded already: keep it
    } else {
        begin = end = at;
        ++generation;
    }
    decodeError.clear();
    wake.notify_all();
    const int64_t want = std::min<int64_t>(primeFrames, ringFrames - historyFrames - chunkFrames);
    decoded.wait_for(guard, std::chrono::duration<double>(std::max(0.0, waitSeconds)),
                     [&] { return end - at >= want || !decodeError.empty() || stopping; });
}

int AudioStream::Read(int64_t at, int count, int16_t* out, bool wait) {
    if (count <= 0) return 0;
    std::unique_lock guard(lock);
    if (wait) {
        // Headless: the same audio on every run matters more than keeping pace. A reader that
        // moved on without reading (the clock advanced silently) has the worker follow it.
        if (at < begin || at > end) {
            begin = end = at;
            ++generation;
            wake.notify_all();
        }
        // At most what the ring can hold ahead of its history.
        const int64_t need = std::min<int64_t>(at + count, at + ringFrames - historyFrames - chunkFrames);
        decoded.wait_for(guard, std::chrono::seconds(5),
                         [&] { return end >= need || !decodeError.empty() || stopping; });
    }
    const int64_t from = std::clamp(at, begin, end);
    const int64_t to = std::clamp(at + count, begin, end);
    // Silence first, then the frames that are there.
    if (from > at || to < at + count) {
        std::fill(out, out + 2 * static_cast<size_t>(count), int16_t{0});
        underruns.fetch_add(1, std::memory_order_relaxed);
        missedFrames.fetch_add(static_cast<uint64_t>(count - (to - from)), std::memory_order_relaxed);
    }
    for (int64_t p = from; p < to;) {
        const int64_t slot = p % ringFrames;
        const int64_t n = std::min(to - p, ringFrames - slot);
        std::memcpy(out + 2 * (p - at), ring.data() + 2 * slot, static_cast<size_t>(n) * 2 * sizeof(int16_t));
        p += n;
    }
    // What was read is let go but for the last tenth of a second (a pause holds a frame the
    // device has been handed already: resuming there needs no seek); a reader ahead of the
    // worker takes it along.
    begin = std::max(begin, at + count - historyFrames);
    if (end < at + count) begin = end = at + count;
    return static_cast<int>(to - from);
}

void AudioStream::Run() {
    std::vector<int16_t> chunk(static_cast<size_t>(chunkFrames) * 2);
    int64_t decoderAt = 0;  // the sound frame the decoder reads next
    std::unique_lock guard(lock);
    if (frames <= 0) decodeError = "the sound holds no audio";
    while (!stopping) {
        if (!decodeError.empty() || ringFrames - (end - begin) < chunkFrames) {
            wake.wait_for(guard, pollPeriod);
            continue;
        }
        const int64_t at = end;
        const uint64_t gen = generation;
        const int64_t soundAt = at % frames;
        const int want = static_cast<int>(std::min<int64_t>(chunkFrames, frames - soundAt));
        guard.unlock();
        int got = -1;
        std::string fault;
        if (decoderAt == soundAt || decoder->Seek(soundAt)) {
            got = decoder->Read(chunk.data(), want);
            if (got < 0)
                fault = decoder->Error();
            else if (got == 0)
                fault = "the audio ends before its stated length";
        } else {
            fault = "cannot seek: " + decoder->Error();
        }
        decoderAt = got > 0 ? soundAt + got : -1;
        guard.lock();
        if (got <= 0) {
            decodeError = fault.empty() ? std::string("cannot decode") : fault;
            decoded.notify_all();
            continue;
        }
        if (gen != generation || end != at) continue;  // restarted meanwhile, or the reader went past
        for (int64_t p = at; p < at + got;) {
            const int64_t slot = p % ringFrames;
            const int64_t n = std::min(at + got - p, ringFrames - slot);
            std::memcpy(ring.data() + 2 * slot, chunk.data() + 2 * (p - at),
                        static_cast<size_t>(n) * 2 * sizeof(int16_t));
            p += n;
        }
        end += got;
        decoded.notify_all();
    }
}

}  // namespace bs
