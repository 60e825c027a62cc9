#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AudioBuffer.h"
#include "OpusFile.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFormat.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/AudioStream.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/ClipDecoder.h"
#include "tests/engine/audio/AudioTestRig.h"

namespace bs {
namespace {

constexpr float kQuantum = 1.0f / AudioClip::kFullScale;

// Frame i holds ((i % 20000) + 1) / 32768 on the left and its negative on the right: a mix
// shows exactly which frame of the sound was played.
std::shared_ptr<const AudioClip> Counting(int frames) {
    std::vector<float> s;
    s.reserve(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const float v = static_cast<float>(i % 20000 + 1) / AudioClip::kFullScale;
        s.insert(s.end(), {v, -v});
    }
    return AudioClip::FromFrames(std::move(s), "counting");
}

// The sound frame a mixed sample came from (volume 1), or -1 for silence.
int FrameOf(float left) {
    return static_cast<int>(std::lround(left * AudioClip::kFullScale)) - 1;
}

std::shared_ptr<AudioStream> CountingStream(int frames, int64_t ring = AudioStream::defaultRingFrames) {
    return std::make_shared<AudioStream>(std::make_unique<ClipDecoder>(Counting(frames)), "counting", ring);
}

class StreamedVoice : public ::testing::Test {
protected:
    AudioSystem audio{AudioSystem::Mode::Headless};

    // The sound frames a mix of `frames` played, in order.
    std::vector<int> Played(int frames) {
        std::vector<int> at;
        const auto out = audiotest::MixFrames(audio, frames);
        for (int i = 0; i < frames; ++i) at.push_back(FrameOf(out[2 * static_cast<size_t>(i)]));
        return at;
    }
};

// Long enough that the ring (a quarter second here) is refilled many times over.
TEST_F(StreamedVoice, PlaysEveryFrameInOrderWhileTheRingIsRefilled) {
    AudioPlayer player(audio);
    player.SetStream(CountingStream(19000, 12000));
    EXPECT_DOUBLE_EQ(player.Length(), 19000.0 / AudioFormat::Rate);
    player.Play();
    std::vector<int> got;
    for (int b = 0; b < 45; ++b)
        for (int f : Played(480)) got.push_back(f);
    // 19000 frames, then the voice has ended: silence.
    for (int i = 0; i < 19000; ++i) ASSERT_EQ(got[static_cast<size_t>(i)], i) << "frame " << i;
    for (size_t i = 19000; i < got.size(); ++i) ASSERT_EQ(got[i], -1) << i;
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.Stream()->Underruns(), 0u);
}

TEST_F(StreamedVoice, RestartsPausesAndLoopsWhereTheClockSays) {
    AudioPlayer player(audio);
    player.SetStream(CountingStream(9600, 4800));
    player.Play();
    Played(3000);
    // Play again: from the first frame, although the ring has moved past it.
    player.Play();
    auto at = Played(480);
    EXPECT_EQ(at.front(), 0);
    EXPECT_EQ(at.back(), 479);
    // Pause holds the position; the mix is silent; resume goes on from the held frame.
    player.Pause();
    EXPECT_NEAR(player.Position() * AudioFormat::Rate, 480.0, 1.0);
    at = Played(480);
    EXPECT_EQ(at.front(), -1);
    audio.Advance(1.0);
    player.Resume();
    at = Played(480);
    EXPECT_EQ(at.front(), 480);
    EXPECT_EQ(at.back(), 959);
    // A looping voice wraps from the last frame to the first without a gap.
    player.SetLoop(true);
    player.Play();
    Played(9000);
    at = Played(1200);
    EXPECT_EQ(at[599], 9599);
    EXPECT_EQ(at[600], 0);
    EXPECT_EQ(at[1199], 599);
    EXPECT_EQ(player.Stream()->Underruns(), 0u);
}

// A decoder the test holds still: the worker sits inside Read until it is let go.
class StuckDecoder : public AudioDecoder {
public:
    explicit StuckDecoder(std::shared_ptr<const AudioClip> clip) : inner(std::move(clip)) {}
    ~StuckDecoder() override { Release(); }
    void Hold() {
        std::lock_guard guard(lock);
        held = true;
    }
    void Release() {
        {
            std::lock_guard guard(lock);
            held = false;
        }
        changed.notify_all();
    }
    int64_t Frames() const override { return inner.Frames(); }
    bool Seek(int64_t frame) override { return inner.Seek(frame); }
    int Read(int16_t* out, int frames) override {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return !held; });
        return inner.Read(out, frames);
    }
    const std::string& Error() const override { return inner.Error(); }

private:
    ClipDecoder inner;
    std::mutex lock;
    std::condition_variable changed;
    bool held = false;
};

// The mixer's side never waits for the decoder: with the worker stuck in a decode, every read
// returns at once (a hang here would be the fault), silent where frames are missing, and counts
// the underrun; once the decoder catches up the reader gets frames where it now is.
TEST(AudioStreamRing, AReaderAheadOfAStuckDecoderGetsSilenceAndAnUnderrunCount) {
    auto decoder = std::make_unique<StuckDecoder>(Counting(96000));
    StuckDecoder* stuck = decoder.get();
    AudioStream stream(std::move(decoder), "stuck", 19200);
    stream.Restart(0);
    ASSERT_GE(stream.Buffered(), AudioFormat::Rate / 10);
    stuck->Hold();
    std::vector<int16_t> out(2 * 480);
    int64_t at = 0;
    int got = 0;
    // Far more than the ring holds: the reader runs out of decoded frames.
    for (int b = 0; b < 60; ++b, at += 480) got += stream.Read(at, 480, out.data());
    EXPECT_LT(got, 60 * 480);
    EXPECT_GE(got, AudioFormat::Rate / 10);
    EXPECT_GT(stream.Underruns(), 0u);
    EXPECT_EQ(stream.MissedFrames(), static_cast<uint64_t>(60 * 480 - got));
    for (int16_t s : out) ASSERT_EQ(s, 0);
    stuck->Release();
    // The worker skips to where the reader is, not to where it was stuck.
    for (int tries = 0; tries < 500 && stream.Buffered() < 480; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(stream.Buffered(), 480);
    EXPECT_EQ(stream.Read(at, 480, out.data()), 480);
    EXPECT_EQ(out[0], static_cast<int16_t>(at % 20000 + 1));
}

// On a real device (SDL's dummy driver under CTest) a decoder that falls behind costs silence,
// not time: the track clock keeps running forward and the log says the decoder fell behind.
TEST(AudioStreamRing, TheClockRunsOnThroughUnderrunsAndTheyAreReported) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // a driver chosen by the caller stays
    std::vector<std::string> log;
    std::mutex logLock;
    AudioSystem audio(AudioSystem::Mode::Device, [&](const std::string& line) {
        std::lock_guard guard(logLock);
        log.push_back(line);
    });
    if (audio.CurrentMode() != AudioSystem::Mode::Device)
        GTEST_SKIP() << "no audio device, not even SDL's dummy";
    auto decoder = std::make_unique<StuckDecoder>(Counting(480000));
    StuckDecoder* stuck = decoder.get();
    auto stream = std::make_shared<AudioStream>(std::move(decoder), "stuck", 9600);
    AudioPlayer player(audio);
    player.SetStream(stream);
    player.Play();
    stuck->Hold();
    double last = player.Position();
    // Until the ring has run dry and the callback has gone on without it for a while.
    for (int tries = 0; tries < 1000 && stream->MissedFrames() < 9600; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const double now = player.Position();
        ASSERT_GE(now, last);
        last = now;
    }
    ASSERT_GE(stream->MissedFrames(), 9600u);
    EXPECT_GT(last, 9600.0 / AudioFormat::Rate) << "the clock ran past the frames decoded";
    EXPECT_TRUE(player.IsPlaying());
    audio.ReportStreams();
    stuck->Release();
    std::lock_guard guard(logLock);
    bool said = false;
    for (const auto& line : log) said = said || line.find("\"stuck\" fell behind") != std::string::npos;
    EXPECT_TRUE(said);
}

class OpusStream : public ::testing::Test {
protected:
    std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) /
        ("bs-stream-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

// Two tones whose mix changes every quarter second: a decode read from the wrong place, or
// shifted by a few frames, does not match.
AudioBuffer Tones(size_t frames) {
    AudioBuffer a(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / AudioFormat::Rate;
        const double mix = static_cast<double>((i / 12000) % 4) / 3.0;
        a.left[i] = static_cast<float>(0.4 * std::sin(2 * M_PI * 330 * t) * (1 - mix) +
                                       0.3 * std::sin(2 * M_PI * 770 * t) * mix);
        a.right[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 550 * t));
    }
    return a;
}

TEST_F(OpusStream, DecodesTheSourceWithinTheCodecsToleranceAtEveryPosition) {
    const AudioBuffer source = Tones(3 * 48000);
    const auto path = dir / "tones.opus";
    OpusFile::Write(path, source, 7);
    std::string error;
    auto stream = AudioStream::Open(path.string(), error);
    ASSERT_NE(stream, nullptr) << error;
    EXPECT_EQ(stream->Frames(), static_cast<int64_t>(source.Frames()));
    // Read from the start, from a seek into the middle, near the end, and past it (a loop).
    for (int64_t at : {int64_t{0}, int64_t{60000}, int64_t{131000}, int64_t{144000 + 24000}}) {
        SCOPED_TRACE(at);
        stream->Restart(at);
        std::vector<int16_t> out(2 * 4800);
        ASSERT_EQ(stream->Read(at, 4800, out.data(), true), 4800);
        double err = 0, power = 0;
        for (size_t i = 0; i < 4800; ++i) {
            const size_t f = static_cast<size_t>(at + static_cast<int64_t>(i)) % source.Frames();
            for (int c = 0; c < 2; ++c) {
                const double want = c == 0 ? source.left[f] : source.right[f];
                const double diff = out[2 * i + static_cast<size_t>(c)] * kQuantum - want;
                err += diff * diff;
                power += want * want;
            }
        }
        // Within -30 dB of the signal; a shift of two frames alone is about -20 dB.
        EXPECT_LT(10 * std::log10(err / power), -30.0);
    }
    // The whole file decoded into memory agrees with the stream's length.
    auto clip = AudioClip::Load(path.string(), error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->Frames(), stream->Frames());
}

TEST_F(OpusStream, FilesThatCannotBePlayedAreRefusedWithTheirNameAndFault) {
    struct Case {
        std::string file;
        std::string bytes;
        bool write;
        std::string fault;
    } cases[] = {
        {"missing.opus", "", false, "file not found"},
        {"empty.opus", "", true, "empty"},
        {"text.opus", "not music at all", true, "not an Ogg Opus or WAV file"},
        {"ogg-garbage.opus", std::string("OggS") + std::string(200, '\x01'), true, "Ogg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = dir / c.file;
        if (c.write) std::ofstream(path, std::ios::binary) << c.bytes;
        std::string error;
        EXPECT_EQ(AudioStream::Open(path.string(), error), nullptr);
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace bs
