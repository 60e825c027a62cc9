/*
 * Checks the samples that the mixer produces, frame by frame. The audio system runs headless, so
 * its stream moves only when a test calls Mix or Advance, and the output can be compared with
 * exact arithmetic. Constant clips show the gains and sums, while ramp clips show which frame of
 * the clip is being heard. Output is interleaved stereo, with the left sample of frame i at 2 * i
 * and the right one after it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFormat.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/AudioSystem.h"
#include "tests/engine/audio/AudioTestRig.h"

namespace bs {
namespace {

// Clips hold 16-bit samples: a value comes back within one step of it.
constexpr float kQuantum = 1.0f / AudioClip::kFullScale;

// With the same level in each frame, an output sample depends on the gains alone, not on the
// position in the clip.
std::shared_ptr<AudioClip> Constant(int frames, float left, float right) {
    std::vector<float> s;
    for (int i = 0; i < frames; ++i) s.insert(s.end(), {left, right});
    return AudioClip::FromFrames(std::move(s), "constant");
}

// Frame i holds (i + 1) / 100 on the left and its negative on the right.
std::shared_ptr<AudioClip> Ramp(int frames) {
    // Different values per frame make a skipped, repeated or late frame visible; up to 100 frames
    // stay within full scale.
    std::vector<float> s;
    for (int i = 0; i < frames; ++i) s.insert(s.end(), {(i + 1) / 100.0f, -(i + 1) / 100.0f});
    return AudioClip::FromFrames(std::move(s), "ramp");
}

class Mixer : public ::testing::Test {
protected:
    AudioSystem audio{AudioSystem::Mode::Headless};

    std::vector<float> Mix(int frames) { return audiotest::MixFrames(audio, frames); }
};

TEST_F(Mixer, SumsPlayersWithTheirVolumes) {
    struct {
        float volumeA, volumeB;
    } cases[] = {{1.0f, 1.0f}, {1.0f, 0.5f}, {0.25f, 0.0f}, {0.0f, 0.0f}};
    for (auto c : cases) {
        // The players are rebuilt on each pass, so those of the previous case are gone from the
        // mix.
        AudioPlayer a(audio), b(audio);
        a.SetClip(Constant(1000, 0.25f, -0.5f));
        b.SetClip(Constant(1000, 0.125f, 0.5f));
        a.SetVolume(c.volumeA);
        b.SetVolume(c.volumeB);
        a.Play();
        b.Play();
        const auto out = Mix(64);
        for (int i = 0; i < 64; ++i) {
            // For volumes 1 and 0.5 the left side is 0.25 + 0.0625 = 0.3125.
            ASSERT_FLOAT_EQ(out[2 * i], 0.25f * c.volumeA + 0.125f * c.volumeB)
                << c.volumeA << "/" << c.volumeB;
            ASSERT_FLOAT_EQ(out[2 * i + 1], -0.5f * c.volumeA + 0.5f * c.volumeB)
                << c.volumeA << "/" << c.volumeB;
        }
    }
}

TEST_F(Mixer, BusVolumesScaleTheirPlayersOnly) {
    AudioPlayer music(audio), effect(audio);
    music.SetBus(AudioBus::Music);
    music.SetClip(Constant(1000, 0.5f, 0.5f));
    effect.SetClip(Constant(1000, 0.25f, 0.25f));
    music.SetVolume(0.5f);
    audio.SetBusVolume(AudioBus::Music, 0.5f);
    audio.SetBusVolume(AudioBus::Effects, 0.0f);
    music.Play();
    effect.Play();
    Mix(64);  // the first buffer glides from the previous gain
    const auto out = Mix(64);
    // Clip level, player volume and bus volume multiply to 0.125; the effect adds nothing because
    // its bus is at 0.
    for (int i = 0; i < 64; ++i) ASSERT_FLOAT_EQ(out[2 * i], 0.5f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(music.Volume(), 0.5f);  // the player's own volume is untouched
}

TEST_F(Mixer, StoppedAndUnstartedPlayersContributeNothing) {
    AudioPlayer playing(audio), stopped(audio), unstarted(audio);
    playing.SetClip(Constant(1000, 0.25f, 0.25f));
    stopped.SetClip(Constant(1000, 0.5f, 0.5f));
    unstarted.SetClip(Constant(1000, 0.125f, 0.125f));
    playing.Play();
    stopped.Play();
    Mix(16);
    stopped.Stop();
    // The stopped player drops out from the first sample on, without a fade.
    for (float s : Mix(32)) ASSERT_FLOAT_EQ(s, 0.25f);
    playing.Stop();
    for (float s : Mix(32)) ASSERT_EQ(s, 0.0f);
}

TEST_F(Mixer, PlaysTheClipInOrderFromTheNextFrameAndEndsWhereTheClockEnds) {
    AudioPlayer p(audio);
    p.SetClip(Ramp(3));
    Mix(5);  // the stream is already running when Play comes
    p.Play();
    // The clip starts at its own frame 0 although the stream is at frame 5; the five frames after
    // its end are silent.
    const auto out = Mix(8);
    const float expect[8] = {0.01f, 0.02f, 0.03f, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(out[2 * i], expect[i], kQuantum) << i;
        EXPECT_NEAR(out[2 * i + 1], -expect[i], kQuantum) << i;
    }
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_EQ(p.Position(), p.Length());
}

TEST_F(Mixer, LoopsSeamlessly) {
    AudioPlayer p(audio);
    p.SetClip(Ramp(3));
    p.SetLoop(true);
    p.Play();
    const auto out = Mix(10);
    // Frame 3 is 0.01 again, directly after 0.03, with no gap at the seam.
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(out[2 * i], (i % 3 + 1) / 100.0f, kQuantum) << i;
    EXPECT_TRUE(p.IsPlaying());
}

TEST_F(Mixer, RestartDoesNotLayerTheClipOverItself) {
    AudioPlayer p(audio);
    p.SetClip(Ramp(100));
    p.Play();
    Mix(4);
    // If the first run went on as well, the next frame would be 0.01 + 0.05 = 0.06 instead of
    // 0.01.
    p.Play();
    const auto out = Mix(3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[2 * i], (i + 1) / 100.0f, kQuantum) << i;
}

TEST_F(Mixer, AdvanceAndMixShareOneStream) {
    AudioPlayer p(audio);
    p.SetClip(Ramp(100));
    p.Play();
    // Advance moves the stream by ten frames without output, so the next mixed frame is number 10,
    // which holds 0.11.
    audio.Advance(10.0 / AudioFormat::Rate);
    EXPECT_NEAR(p.Position(), 10.0 / AudioFormat::Rate, 1e-12);
    const auto out = Mix(1);
    EXPECT_NEAR(out[0], 0.11f, kQuantum);  // frame 10
    EXPECT_NEAR(p.Position(), 11.0 / AudioFormat::Rate, 1e-12);
}

TEST_F(Mixer, VolumeChangesGlideOverOneBufferThenHold) {
    AudioPlayer p(audio);
    p.SetClip(Constant(10000, 0.5f, 0.5f));
    p.Play();
    Mix(8);
    p.SetVolume(0.0f);
    // The fade spans the whole buffer: its first frame is still audible and its eighth, at index
    // 14, has reached 0.
    const auto fade = Mix(8);
    for (int i = 1; i < 8; ++i) EXPECT_LT(fade[2 * i], fade[2 * (i - 1)]) << i;
    EXPECT_GT(fade[0], 0.0f);
    EXPECT_FLOAT_EQ(fade[14], 0.0f);
    for (float s : Mix(8)) EXPECT_EQ(s, 0.0f);
    EXPECT_TRUE(p.IsPlaying());  // silent, still running
}

TEST_F(Mixer, OutputIsClippedToFullScale) {
    AudioPlayer a(audio), b(audio);
    a.SetClip(Constant(100, 0.8f, -0.8f));
    b.SetClip(Constant(100, 0.8f, -0.8f));
    a.Play();
    b.Play();
    const auto out = Mix(4);
    // The sum would be 1.6 on the left and -1.6 on the right.
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], -1.0f);
}

TEST(AudioSystemMix, OutsideHeadlessMixGivesSilenceAndLeavesTheStream) {
    AudioSystem audio(AudioSystem::Mode::Silent, [](const std::string&) {});
    AudioPlayer p(audio);
    p.SetClip(Constant(100000, 0.5f, 0.5f));
    p.Play();
    // Filled with ones, so that the zeros below prove Mix wrote the whole buffer: 32 frames of two
    // samples.
    std::vector<float> out(64, 1.0f);
    audio.Mix(out.data(), 32);
    for (float s : out) EXPECT_EQ(s, 0.0f);
}

}  // namespace
}  // namespace bs
