/*
 * Checks a player's position, playing state, looping and volume against a stream that moves only
 * through Advance. Headless mode has no device and no real time, so a test can state the expected
 * position to within a nanosecond. Most tests use the fixture's one-second clip, which makes the
 * seconds advanced easy to compare with the end of the clip. The last ones cover a player without
 * a clip, a player that outlives its system and players destroyed while playing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFormat.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/AudioSystem.h"

namespace bs {
namespace {

// The content does not matter here, only the length. Rounding keeps a product just below a whole
// number from losing a frame, and each frame takes two samples.
std::shared_ptr<AudioClip> Silence(double seconds) {
    const auto frames = static_cast<size_t>(std::llround(seconds * AudioFormat::Rate));
    return AudioClip::FromFrames(std::vector<float>(frames * 2, 0.0f), "silence");
}

// A headless system with one player holding a one-second clip.
class HeadlessPlayer : public ::testing::Test {
protected:
    AudioSystem audio{AudioSystem::Mode::Headless, [this](const std::string& line) { log.push_back(line); }};
    AudioPlayer player{audio};
    std::vector<std::string> log;

    void SetUp() override { player.SetClip(Silence(1.0)); }
};

TEST_F(HeadlessPlayer, HasNoDeviceAndSaysNothing) {
    EXPECT_EQ(audio.CurrentMode(), AudioSystem::Mode::Headless);
    EXPECT_TRUE(audio.DriverName().empty());
    EXPECT_TRUE(log.empty());
}

// The name becomes the test's suffix, so it may hold only letters, digits and underscores.
struct Steps {
    const char* name;
    std::vector<double> steps;
};

class HeadlessPositions : public ::testing::TestWithParam<Steps> {};

TEST_P(HeadlessPositions, PositionFollowsAdvanceExactly) {
    AudioSystem audio(AudioSystem::Mode::Headless);
    AudioPlayer player(audio);
    // Longer than the longest list of steps, 600 frames of 1/60 s or 10 s, so the player is still
    // running after each step.
    player.SetClip(Silence(30.0));
    player.Play();
    EXPECT_EQ(player.Position(), 0.0);
    double total = 0;
    for (double step : GetParam().steps) {
        audio.Advance(step);
        total += step;
        // The tolerance is far below one frame, so fractions of a frame must add up. At 48000 Hz a
        // step of 1e-5 s is 0.48 of a frame, and rounding each step would soon drift away.
        ASSERT_NEAR(player.Position(), total, 1e-9) << "after " << total << " s";
        ASSERT_TRUE(player.IsPlaying());
    }
    EXPECT_NEAR(audio.StreamSeconds(), total, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Advance, HeadlessPositions,
                         ::testing::Values(Steps{"frames_at_60fps", std::vector<double>(600, 1.0 / 60)},
                                           Steps{"frames_at_144fps", std::vector<double>(1000, 1.0 / 144)},
                                           Steps{"sub_frame_steps", std::vector<double>(2000, 1e-5)},
                                           Steps{"uneven", {0.3, 0.0001, 0.25, 1.0 / 7, 2.5, 1e-7, 0.016}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadlessPlayer, PlayedThroughReportsTheFullLengthAndStops) {
    player.Play();
    audio.Advance(0.999);
    EXPECT_TRUE(player.IsPlaying());
    // 0.999 + 0.002 passes the end by 0.001 s, yet the position must be exactly the length.
    audio.Advance(0.002);
    EXPECT_EQ(player.Position(), player.Length());
    EXPECT_EQ(player.Length(), 1.0);
    EXPECT_FALSE(player.IsPlaying());
    audio.Advance(5.0);
    EXPECT_EQ(player.Position(), 1.0);  // stays at the end, never falls back to 0
    EXPECT_FALSE(player.IsPlaying());
}

TEST_F(HeadlessPlayer, LoopingWraps) {
    player.SetLoop(true);
    player.Play();
    struct {
        double at, position;
    } cases[] = {{0.5, 0.5}, {1.0, 0.0}, {2.25, 0.25}, {10.75, 0.75}};
    double now = 0;
    for (auto c : cases) {
        // The cases give absolute times, so the difference is advanced. The last step, from 2.25
        // to 10.75, crosses the end of the clip eight times in one call.
        audio.Advance(c.at - now);
        now = c.at;
        EXPECT_NEAR(player.Position(), c.position, 1e-9) << "at " << c.at;
        EXPECT_TRUE(player.IsPlaying());
    }
}

TEST_F(HeadlessPlayer, PlayRestartsFromTheBeginning) {
    player.Play();
    audio.Advance(0.4);
    // Play on a running player goes back to 0 at once, before the stream moves again.
    player.Play();
    EXPECT_EQ(player.Position(), 0.0);
    audio.Advance(0.1);
    EXPECT_NEAR(player.Position(), 0.1, 1e-9);
    // And after it has played through.
    audio.Advance(2.0);
    EXPECT_FALSE(player.IsPlaying());
    player.Play();
    EXPECT_TRUE(player.IsPlaying());
    audio.Advance(0.25);
    EXPECT_NEAR(player.Position(), 0.25, 1e-9);
}

TEST_F(HeadlessPlayer, StopResetsToZero) {
    player.Play();
    audio.Advance(0.3);
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.Position(), 0.0);
    // Time that passes while the player is stopped must not count towards its position.
    audio.Advance(0.3);
    EXPECT_EQ(player.Position(), 0.0);
    player.Play();
    audio.Advance(0.2);
    EXPECT_NEAR(player.Position(), 0.2, 1e-9);
}

TEST_F(HeadlessPlayer, NewClipStopsThePlayer) {
    player.Play();
    audio.Advance(0.3);
    // A new clip does not inherit the old position or playing state; the player needs another
    // Play.
    player.SetClip(Silence(2.0));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.Position(), 0.0);
    EXPECT_EQ(player.Length(), 2.0);
}

TEST_F(HeadlessPlayer, SilencedClipPlaysOnAndItsPositionRuns) {
    player.Play();
    audio.Advance(0.2);
    // A volume of 0 is not a stop: 0.2 + 0.5 gives 0.7, and the next 0.5 runs into the end at 1.0.
    player.SetVolume(0.0f);
    audio.Advance(0.5);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_NEAR(player.Position(), 0.7, 1e-9);
    audio.Advance(0.5);
    EXPECT_EQ(player.Position(), 1.0);
}

TEST_F(HeadlessPlayer, VolumeIsClampedToZeroToOne) {
    struct {
        // NaN compares false with every number, so a plain comparison could let it through; it has
        // to come out as 0.
        float set, expect;
    } cases[] = {{0.7f, 0.7f}, {-0.5f, 0.0f}, {1.5f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (auto c : cases) {
        player.SetVolume(c.set);
        EXPECT_EQ(player.Volume(), c.expect) << c.set;
    }
}

TEST_F(HeadlessPlayer, TurningTheLoopOffFinishesTheCurrentPass) {
    player.SetLoop(true);
    player.Play();
    audio.Advance(1.5);
    // At 1.5 s the second pass is half done. It goes on to 0.8 and ends at 1.0 instead of being
    // cut off because the total is already past one length.
    player.SetLoop(false);
    audio.Advance(0.3);
    EXPECT_NEAR(player.Position(), 0.8, 1e-9);
    EXPECT_TRUE(player.IsPlaying());
    audio.Advance(0.3);
    EXPECT_EQ(player.Position(), 1.0);
    EXPECT_FALSE(player.IsPlaying());
}

TEST_F(HeadlessPlayer, TurningTheLoopOnBeforeTheEndKeepsItGoing) {
    player.Play();
    audio.Advance(0.6);
    // Set at 0.6, before the end, so the next 0.6 s wraps: 1.2 becomes 0.2.
    player.SetLoop(true);
    audio.Advance(0.6);
    EXPECT_NEAR(player.Position(), 0.2, 1e-9);
    EXPECT_TRUE(player.IsPlaying());
}

TEST_F(HeadlessPlayer, TurningTheLoopOnAfterTheEndDoesNotRevive) {
    player.Play();
    audio.Advance(1.5);
    // The player has already ended, and the loop setting alone does not start it again.
    player.SetLoop(true);
    audio.Advance(0.2);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.Position(), 1.0);
}

TEST(AudioPlayer, WithoutAClipNothingPlays) {
    AudioSystem audio(AudioSystem::Mode::Headless);
    AudioPlayer player(audio);
    // Without a clip, Play leaves the player stopped, and its length reads as 0.
    player.Play();
    audio.Advance(1.0);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.Position(), 0.0);
    EXPECT_EQ(player.Length(), 0.0);
}

TEST(AudioPlayer, APlayerOutlivingItsSystemGoesQuiet) {
    auto audio = std::make_unique<AudioSystem>(AudioSystem::Mode::Headless);
    AudioPlayer player(*audio);
    player.SetClip(Silence(1.0));
    player.Play();
    audio->Advance(0.5);
    // Destroys the system while the player is still playing at 0.5 s. The player must then report
    // 0 and accept further calls.
    audio.reset();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.Position(), 0.0);
    player.Play();  // harmless
    player.SetVolume(0.5f);
    EXPECT_EQ(player.Volume(), 0.5f);
}

TEST(AudioPlayer, PlayersComeAndGoWhileTheSystemRuns) {
    AudioSystem audio(AudioSystem::Mode::Headless);
    auto clip = Silence(1.0);
    AudioPlayer kept(audio);
    kept.SetClip(clip);
    kept.Play();
    for (int i = 0; i < 10; ++i) {
        // Each temporary player is destroyed at the end of its pass while still playing, and
        // shares its clip with the kept one. The kept player must still reach 10 * 0.01 = 0.1 s.
        auto temp = std::make_unique<AudioPlayer>(audio);
        temp->SetClip(clip);
        temp->Play();
        audio.Advance(0.01);
    }
    EXPECT_NEAR(kept.Position(), 0.1, 1e-9);
}

}  // namespace
}  // namespace bs
