#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioDecoder.h"

namespace bs {

// A long sound (a track, the menu music) decoded ahead of the mixer on a worker thread of its
// own into a ring of 16-bit stereo frames, so only a second or two of it is ever in memory and
// the audio callback only copies.
//
// Positions are "play frames": frame p of the stream is frame p mod Frames() of the sound, so a
// looping voice reads on past the end and the worker wraps to the start without a gap.
//
// The mixer side (Read) never decodes, allocates or waits: it copies what is there under a lock
// the worker holds only to publish a decoded chunk (a copy of a few kilobytes). Frames the worker
// has not decoded yet come out silent and count as an underrun; the reader moves on regardless,
// so the track clock (which counts frames handed to the device) is untouched and the worker
// skips ahead to where the reader is.
//
// The main thread restarts the stream at a play frame before a voice starts there (Restart):
// the frames decoded ahead are kept when they cover it (the first play of an opened stream, a
// resume), otherwise the worker seeks.
class AudioStream {
public:
    // About two seconds ahead.
    static constexpr int64_t defaultRingFrames = 96000;

    // Opens an Ogg Opus file or a WAV file (told apart by their first bytes) and starts decoding
    // from frame 0. Null, with `error` naming the file and the fault, when it cannot be read.
    static std::shared_ptr<AudioStream> Open(const std::string& path, std::string& error);
    AudioStream(std::unique_ptr<AudioDecoder> decoder, std::string name,
                int64_t ringFrames = defaultRingFrames);
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    const std::string& Name() const { return name; }
    int64_t Frames() const { return frames; }
    double Length() const;  // seconds

    // Main thread: the next Read will ask for play frame `at`. Waits (at most `waitSeconds`)
    // until a tenth of a second from there is decoded, so a voice started right after has its
    // sound; a resume from frames still held returns at once.
    void Restart(int64_t at, double waitSeconds = 0.5);

    // Mixer: copies play frames [at, at + count) into `out` (interleaved), silence for those not
    // decoded yet. Returns the frames that were there. When `wait` is set (headless rendering,
    // where the audio must come out the same on every run) it waits for the worker instead.
    int Read(int64_t at, int count, int16_t* out, bool wait = false);

    // Reads that found frames missing, since the stream opened.
    uint64_t Underruns() const { return underruns.load(std::memory_order_relaxed); }
    // Frames the mixer got as silence because they were missing.
    uint64_t MissedFrames() const { return missedFrames.load(std::memory_order_relaxed); }
    // The decoder's fault, empty while it reads cleanly.
    std::string DecodeError() const;
    // Frames decoded ahead of the reader now.
    int64_t Buffered() const;

private:
    void Run();

    std::unique_ptr<AudioDecoder> decoder;
    std::string name;
    int64_t frames;
    int64_t ringFrames;
    std::vector<int16_t> ring;  // ringFrames interleaved frames; play frame p sits at p mod ringFrames

    mutable std::mutex lock;
    std::condition_variable wake;     // the worker: space freed, a restart, the end
    std::condition_variable decoded;  // waiting readers: a chunk arrived
    int64_t begin = 0;                // the ring holds play frames [begin, end)
    int64_t end = 0;
    uint64_t generation = 0;  // bumped by a restart; a chunk decoded before it is dropped
    bool stopping = false;
    std::string decodeError;
    std::atomic<uint64_t> underruns{0};
    std::atomic<uint64_t> missedFrames{0};
    std::thread worker;
};

}  // namespace bs
