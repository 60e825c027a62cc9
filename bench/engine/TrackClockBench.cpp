#include "TrackClockBench.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFormat.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/AudioStream.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/ClipDecoder.h"

namespace bs {

namespace {

struct Sample {
    double wall;
    double clock;
};

struct Figures {
    size_t deltas = 0;
    double maxMs = 0;
    double p99Ms = 0;
    double p50Ms = 0;
    size_t backwards = 0;
};

// Deviation of each clock delta from the wall-clock delta of the same pair of reads, the
// wall delta scaled by `rate` (1 = compare with the wall clock as it is).
Figures Measure(const std::vector<Sample>& reads, double rate) {
    Figures f;
    std::vector<double> dev;
    dev.reserve(reads.size());
    for (size_t i = 1; i < reads.size(); ++i) {
        const double clockDelta = reads[i].clock - reads[i - 1].clock;
        const double wallDelta = reads[i].wall - reads[i - 1].wall;
        if (clockDelta < 0) ++f.backwards;
        dev.push_back(std::abs(clockDelta - wallDelta * rate) * 1000.0);
    }
    f.deltas = dev.size();
    if (dev.empty()) return f;
    std::sort(dev.begin(), dev.end());
    auto at = [&](double q) {
        return dev[std::min(dev.size() - 1, static_cast<size_t>(q * (dev.size() - 1) + 0.5))];
    };
    f.maxMs = dev.back();
    f.p99Ms = at(0.99);
    f.p50Ms = at(0.50);
    return f;
}

// The read nearest after each frame deadline: what a game reading the clock once a frame sees.
std::vector<Sample> Frames(const std::vector<Sample>& reads, double fps) {
    std::vector<Sample> frames;
    if (reads.empty()) return frames;
    double next = reads.front().wall;
    for (const Sample& s : reads) {
        if (s.wall + 1e-9 < next) continue;
        frames.push_back(s);
        while (next <= s.wall) next += 1.0 / fps;
    }
    return frames;
}

void Print(const char* what, const Figures& raw, const Figures& rated) {
    fmt::print(
        "  {:<22} {:>7} deltas | vs wall clock: max {:.3f} ms, p99 {:.3f} ms, median {:.3f} ms"
        " | vs device rate: max {:.3f} ms, p99 {:.3f} ms | backwards: {}\n",
        what, raw.deltas, raw.maxMs, raw.p99Ms, raw.p50Ms, rated.maxMs, rated.p99Ms,
        raw.backwards == 0 ? "never" : fmt::format("{} times", raw.backwards));
}

// One run: plays the clip on a disk device with `bufferFrames` buffers and prints the figures.
void RunPass(double seconds, int bufferFrames) {
    std::vector<std::string> log;
    AudioSystem audio(
        AudioSystem::Mode::Device, [&](const std::string& line) { log.push_back(line); }, bufferFrames);

    // Long enough to outlast the run even on a device that consumes faster than its nominal rate.
    const double clipSeconds = std::max(60.0, seconds * 1.25 + 5.0);
    const auto frames = static_cast<size_t>(clipSeconds * AudioFormat::Rate);
    std::vector<float> stereo(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const float s =
            0.2f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * i / AudioFormat::Rate));
        stereo[2 * i] = stereo[2 * i + 1] = s;
    }
    AudioPlayer player(audio);
    // Streamed as the game's music is: a worker decodes ahead into a ring the callback copies from.
    auto stream = std::make_shared<AudioStream>(
        std::make_unique<ClipDecoder>(AudioClip::FromFrames(std::move(stereo), "sine 440 Hz")),
        "sine 440 Hz");
    player.SetStream(stream);
    player.Play();

    // The clip starts at the next buffer; measure from the first moment its position moves.
    const double startWait = AudioSystem::WallSeconds();
    while (player.Position() <= 0 && AudioSystem::WallSeconds() - startWait < 2.0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));

    std::vector<Sample> reads;
    reads.reserve(static_cast<size_t>(seconds * 1100) + 16);
    using clock = std::chrono::steady_clock;
    const auto begin = clock::now();
    const auto stop =
        begin + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
    auto next = begin;
    while (next < stop) {
        // The wall stamp is taken right before the read, as a frame stamps its time and then reads.
        const double wall = AudioSystem::WallSeconds();
        reads.push_back({wall, player.Position()});
        next += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(next);
    }
    const bool stillPlaying = player.IsPlaying();

    const double elapsedWall = reads.back().wall - reads.front().wall;
    const double elapsedClock = reads.back().clock - reads.front().clock;
    const double rate = elapsedWall > 0 ? elapsedClock / elapsedWall : 1.0;

    fmt::print("Track clock, {}-frame buffers, over {:.1f} s of a {:.1f} s sine clip, streamed\n",
               bufferFrames, elapsedWall, clipSeconds);
    for (const std::string& line : log) fmt::print("  log: {}\n", line);
    fmt::print("  streamed through a decode ring: {} underruns ({} frames silent)\n", stream->Underruns(),
               stream->MissedFrames());
    fmt::print("  mode: {}, driver: {}\n",
               audio.CurrentMode() == AudioSystem::Mode::Device ? "device" : "silent fallback",
               audio.DriverName().empty() ? "none" : audio.DriverName());
    fmt::print(
        "  device consumed {:.1f} frames per wall second (nominal {}; clock learned {:.1f}),"
        " so clock seconds run {:.4f}x wall seconds\n",
        rate * AudioFormat::Rate, AudioFormat::Rate, audio.MeasuredRate(), rate);
    const std::vector<Sample> frames60 = Frames(reads, 60.0);
    Print("1 ms polling", Measure(reads, 1.0), Measure(reads, rate));
    Print("60 fps frames", Measure(frames60, 1.0), Measure(frames60, rate));
    fmt::print("  clip still playing at the end: {}\n", stillPlaying ? "yes" : "no");
}

}  // namespace

void RunTrackClockBench(double seconds) {
    if (!(seconds > 0)) seconds = 60;
    // A real-time device without a sound card: SDL's disk driver paces itself on the wall clock.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);

    // The game's buffers: 480 frames, exactly 10 ms, which SDL's disk driver can pace.
    RunPass(seconds, AudioFormat::BufferFrames);
    // For comparison, 512-frame buffers: the disk driver sleeps a whole number of milliseconds per
    // buffer (10 ms for 10.67 ms of sound), so it consumes some 5% fast and a clock that follows
    // its samples runs 5% fast against the wall: about 0.9 ms on every 60 fps frame.
    RunPass(std::max(5.0, seconds / 3), 512);

    fmt::print(
        "How: one thread reads the player's Position() every 1 ms (sleep_until on a 1 ms grid) right after "
        "a\n"
        "steady-clock stamp. '60 fps frames' are the first reads at or after each 1/60 s deadline, as a "
        "game\n"
        "reading the clock once a frame would see. For each pair of consecutive reads, deviation =\n"
        "|clock delta - wall delta|. 'vs device rate' scales the wall delta by the device's mean "
        "consumption\n"
        "rate over the run (clock seconds per wall second), which leaves out the driver's own pace error\n"
        "and isolates the interpolation. 'backwards' counts reads lower than the read before.\n");
}

}  // namespace bs
