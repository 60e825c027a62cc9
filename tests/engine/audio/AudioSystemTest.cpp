#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/AudioSystem.h"

namespace bs {
namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name(name) {
        // Copied before setenv, because the pointer from getenv may go stale once the environment
        // changes. An unset variable leaves this empty, which makes the destructor unset it again
        // instead of setting it to "".
        if (const char* old = std::getenv(name)) previous = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (previous)
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; a string literal does.
    const char* name;
    std::optional<std::string> previous;
};

std::shared_ptr<AudioClip> Tone() {
    std::vector<float> s(2 * 4800);
    // i / 2 is the frame, so both channels get the same value. The sign flips every 50 frames:
    // samples 0 to 99 are 0.1, samples 100 to 199 are -0.1.
    for (size_t i = 0; i < s.size(); ++i) s[i] = (i / 2) % 100 < 50 ? 0.1f : -0.1f;
    return AudioClip::FromFrames(std::move(s), "tone");
}

// CTest runs this with SDL_AUDIODRIVER=dummy; by hand on a machine without sound it falls back.
TEST(AudioSystemDevice, OpensTheDeviceOrFallsBackCleanly) {
    std::vector<std::string> log;
    {
        AudioSystem audio(AudioSystem::Mode::Device, [&](const std::string& line) { log.push_back(line); });
        ASSERT_NE(audio.CurrentMode(), AudioSystem::Mode::Headless);
        // Fatal on failure, since log[0] is read below.
        ASSERT_EQ(log.size(), 1u);
        if (audio.CurrentMode() == AudioSystem::Mode::Device) {
            EXPECT_FALSE(audio.DriverName().empty());
            EXPECT_NE(log[0].find(audio.DriverName()), std::string::npos) << log[0];
        } else {
            EXPECT_NE(log[0].find("no sound device"), std::string::npos) << log[0];
        }
        AudioPlayer player(audio);
        player.SetClip(Tone());
        player.Play();
        EXPECT_TRUE(player.IsPlaying());
        EXPECT_GE(player.Position(), 0.0);
        player.Stop();
        EXPECT_FALSE(player.IsPlaying());
        audio.Update();  // a working device stays as it is
        EXPECT_EQ(log.size(), 1u);
        player.Play();  // left playing while the system closes
    }
    // The player was destroyed before the system, being declared after it; neither end may add a
    // line.
    EXPECT_EQ(log.size(), 1u);
}

// A device that reports its output latency: the track clock tells what is heard, that much
// behind what was handed over; a latency past reason counts as none, and headless knows none.
TEST(AudioSystemDevice, TheTrackClockRunsTheOutputLatencyBehindTheDevice) {
    {
        AudioSystem audio(AudioSystem::Mode::Device, [](const std::string&) {});
        if (audio.CurrentMode() != AudioSystem::Mode::Device) GTEST_SKIP() << "no audio device";
        SDL_Delay(100);  // a few buffers: the clock is running
        // Between two readings the clock runs on by about the time that passed (a buffer more
        // when a late callback moves its line); it never runs back.
        const double buffer = 2.0 * AudioFormat::BufferFrames / AudioFormat::Rate;
        double begin = AudioSystem::WallSeconds();
        const double handed = audio.StreamSeconds();
        audio.SetOutputLatency(0.040);
        const double heard = audio.StreamSeconds();
        double passed = AudioSystem::WallSeconds() - begin;
        EXPECT_LE(handed - heard, 0.040 + 1e-9);
        EXPECT_GE(handed - heard, 0.040 - passed - buffer);
        begin = AudioSystem::WallSeconds();
        audio.SetOutputLatency(5);
        const double again = audio.StreamSeconds();
        passed = AudioSystem::WallSeconds() - begin;
        EXPECT_GE(again - heard, 0.040 - 1e-9);
        EXPECT_LE(again - heard, 0.040 + passed + buffer);
    }
    AudioSystem headless(AudioSystem::Mode::Headless, [](const std::string&) {});
    headless.Advance(0.5);
    headless.SetOutputLatency(0.040);
    EXPECT_DOUBLE_EQ(headless.StreamSeconds(), 0.5);
}

TEST(AudioSystemDevice, WithoutADeviceFallsBackToSilentAndSaysSoOnce) {
    // With SDL audio already up, the closing check that it is down would say nothing about this
    // system.
    if (SDL_WasInit(SDL_INIT_AUDIO)) GTEST_SKIP() << "SDL audio already running in this process";
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    std::vector<std::string> log;
    {
        AudioSystem audio(AudioSystem::Mode::Device, [&](const std::string& line) { log.push_back(line); });
        EXPECT_EQ(audio.CurrentMode(), AudioSystem::Mode::Silent);
        EXPECT_TRUE(audio.DriverName().empty());
        AudioPlayer player(audio);
        player.SetClip(Tone());
        player.Play();
        EXPECT_TRUE(player.IsPlaying());
    }
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("no sound device"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("silently"), std::string::npos) << log[0];
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_AUDIO));
}

TEST(AudioSystemDevice, SilentOnRequestNeverTouchesSdl) {
    const bool before = SDL_WasInit(SDL_INIT_AUDIO);
    std::vector<std::string> log;
    AudioSystem audio(AudioSystem::Mode::Silent, [&](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(audio.CurrentMode(), AudioSystem::Mode::Silent);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(static_cast<bool>(SDL_WasInit(SDL_INIT_AUDIO)), before);
    audio.Advance(100.0);  // the device's pace rules, not the caller's
    // Holds because the test takes far less than 100 seconds of real time; a clock that obeyed
    // Advance would fail.
    EXPECT_LT(audio.StreamSeconds(), 100.0);
}

TEST(AudioSystemDevice, HeadlessNeverTouchesSdl) {
    const bool before = SDL_WasInit(SDL_INIT_AUDIO);
    AudioSystem audio(AudioSystem::Mode::Headless);
    EXPECT_EQ(static_cast<bool>(SDL_WasInit(SDL_INIT_AUDIO)), before);
    EXPECT_EQ(audio.MeasuredRate(), 48000.0);
}

}  // namespace
}  // namespace bs
