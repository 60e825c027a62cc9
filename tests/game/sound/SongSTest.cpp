/*
 * Tests the music track player SongS: starting a track, fading it out, reporting its position and
 * length, and refusing tracks it cannot open. A HeadlessRig supplies the engine and audio, and
 * time passes only as a test steps frames, so positions and volumes can be compared with exact
 * seconds. SongPlayer fills audioClips directly with generated clips, while the two content
 * fixtures write files to a folder and go through SongS::BuildNode, where a track is opened into
 * audioStreams on demand. SongS::Instance is static, so each test builds its own rig and a second
 * SongS has to give way to the first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/Easing.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "sound/SongS.h"
#include "tests/engine/audio/AudioTestRig.h"
#include "tests/engine/audio/OpusTestFile.h"

namespace bs {
namespace {

using audiotest::ConstantClip;
using audiotest::HeadlessRig;

// A track player holding three tracks of 30, 20 and 3 seconds.
class SongPlayer : public ::testing::Test {
protected:
    HeadlessRig rig;
    SongS* song = nullptr;
    void SetUp() override {
        Node* n = rig.engine.CreateNode("SongS");
        // The AudioSource goes on the node before SongS, because audioBgmPlay is expected to be
        // the source of SongS's own node.
        n->AddBehaviour<AudioSource>(rig.audio);
        song = n->AddBehaviour<SongS>();
        // The three lengths differ, so a reported length also tells which clip is loaded.
        song->audioClips = {ConstantClip(30, 0.1f, "t0"), ConstantClip(20, 0.1f, "t1"),
                            ConstantClip(3, 0.1f, "t2")};
        rig.Frame();
    }
    // Dereferences audioBgmPlay without a check, so it is valid only once SongS has its
    // AudioSource.
    AudioSource& Player() { return *song->audioBgmPlay; }
};

TEST_F(SongPlayer, TakesTheAudioPlayerOfItsOwnNode) {
    ASSERT_NE(song->audioBgmPlay, nullptr);
    EXPECT_EQ(song->audioBgmPlay, song->node->Get<AudioSource>());
    EXPECT_EQ(SongS::Instance, song);
    EXPECT_TRUE(song->node->SurvivesSceneLoads());
}

TEST_F(SongPlayer, PlayBgmGameStartsTheChosenClipFromTheBeginningAtSevenTenths) {
    // Starting with 1 rather than 0 makes a player that falls back to the first clip fail on the
    // first pass.
    for (int ke : {1, 0, 2}) {
        // Moves the volume away from 0.7, so the check below proves that PlayBgmGame sets it
        // itself on each start.
        song->OnBGMPlaySetVol(ke, 0.25f);
        song->PlayBgmGame(ke);
        EXPECT_EQ(Player().Clip(), song->audioClips[ke]) << ke;
        EXPECT_FLOAT_EQ(Player().Volume(), 0.7f) << ke;
        EXPECT_TRUE(Player().IsPlaying()) << ke;
        EXPECT_FLOAT_EQ(song->GetBGMPlayTime(ke), 0.0f) << ke;
        EXPECT_FLOAT_EQ(song->GetBGMPlayLengh(ke), static_cast<float>(song->audioClips[ke]->Length())) << ke;
        // 1.5 seconds stays inside even the shortest clip of 3 seconds. The next pass then starts
        // while this track is still running and must read 0 again.
        rig.Run(1.5);
        EXPECT_NEAR(song->GetBGMPlayTime(ke), 1.5f, 1e-4f) << ke;
    }
}

TEST_F(SongPlayer, FadeOutTakesTwoSecondsOnTheDefaultCurveAndLeavesTheClipRunning) {
    song->PlayBgmGame(0);
    rig.Run(1.0);
    song->StopBgmGame(0);
    EXPECT_TRUE(song->IsFading());

    std::vector<float> volumes;
    // Stepping one frame at a time records each volume, so the loop below can demand a strict fall
    // with no plateau or jump back up.
    for (int i = 0; i < HeadlessRig::fps; ++i) {  // one second: halfway through the fade
        rig.Frame();
        volumes.push_back(Player().Volume());
    }
    for (size_t i = 1; i < volumes.size(); ++i) EXPECT_LT(volumes[i], volumes[i - 1]) << "frame " << i;
    // OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75, so a quarter of the starting volume is left: 0.7 *
    // 0.25 = 0.175. A linear fade would be at 0.35 here and fail.
    const float expectedHalfway = 0.7f * (1.0f - Easing::Evaluate(Ease::OutQuad, 0.5f));
    EXPECT_NEAR(volumes.back(), expectedHalfway, 0.01f);

    // With the second already run this makes 2.1, just past the two-second fade.
    rig.Run(1.1);
    EXPECT_FALSE(song->IsFading());
    EXPECT_FLOAT_EQ(Player().Volume(), 0.0f);
    EXPECT_TRUE(Player().IsPlaying());
    const float t = song->GetBGMPlayTime(0);
    // 1.0 before the fade, 1.0 in the loop and 1.1 after it: the position counts on through the
    // fade, well inside the 30-second clip.
    EXPECT_NEAR(t, 3.1f, 0.02f);
    rig.Run(2.0);
    EXPECT_NEAR(song->GetBGMPlayTime(0), t + 2.0f, 1e-3f);  // the silent clip plays on
    EXPECT_FLOAT_EQ(Player().Volume(), 0.0f);
}

TEST_F(SongPlayer, TheNextTrackRestoresTheVolumeEvenMidFade) {
    song->PlayBgmGame(0);
    rig.Run(0.5);
    song->StopBgmGame(0);
    // Longer than the fade, so track 1 starts from a finished fade at volume 0; the second half of
    // the test covers one that is still running.
    rig.Run(2.5);
    song->PlayBgmGame(1);
    EXPECT_FLOAT_EQ(Player().Volume(), 0.7f);

    song->StopBgmGame(1);
    // A quarter of the way through, OutQuad gives 0.4375, which leaves about 0.39 of volume and
    // 1.5 seconds of fade still to go.
    rig.Run(0.5);
    ASSERT_LT(Player().Volume(), 0.7f);
    song->PlayBgmGame(2);
    rig.Run(1.0);  // the old fade must not pull the new track down
    EXPECT_FLOAT_EQ(Player().Volume(), 0.7f);
    EXPECT_FALSE(song->IsFading());
}

TEST_F(SongPlayer, FadeStartsFromWhateverVolumeThePlayerHas) {
    song->PlayBgmGame(0);
    song->OnBGMPlaySetVol(0, 0.4f);
    song->StopBgmGame(0);
    rig.Frame();
    EXPECT_LT(Player().Volume(), 0.4f);
    // A fade that began at the fixed 0.7 would still be above 0.4 after one frame, and one that
    // jumped down would be below 0.35.
    EXPECT_GT(Player().Volume(), 0.35f);
    rig.Run(2.0);
    EXPECT_FLOAT_EQ(Player().Volume(), 0.0f);
}

TEST_F(SongPlayer, APlayedThroughClipReportsItsFullLengthNotZero) {
    song->PlayBgmGame(2);
    rig.Run(2.5);
    EXPECT_LT(song->GetBGMPlayTime(2), song->GetBGMPlayLengh(2));
    // Brings the total to 4 seconds, one past the end of the clip. The position must stay at 3
    // instead of running on or dropping to 0 when playback stops.
    rig.Run(1.5);
    EXPECT_FLOAT_EQ(song->GetBGMPlayLengh(2), 3.0f);
    EXPECT_FLOAT_EQ(song->GetBGMPlayTime(2), song->GetBGMPlayLengh(2));
    EXPECT_FALSE(Player().IsPlaying());
    rig.Run(1.0);
    EXPECT_FLOAT_EQ(song->GetBGMPlayTime(2), 3.0f);
}

TEST_F(SongPlayer, ATrackOutsideTheClipsIsLoggedAndPlaysTheFirst) {
    // With three clips the valid indices are 0 to 2, so 3 is the first one past the end.
    for (int ke : {-1, 3, 99}) {
        // A new capture for each index keeps a message logged for an earlier one from satisfying
        // the check.
        Log::Capture capture;
        song->PlayBgmGame(ke);
        EXPECT_EQ(Player().Clip(), song->audioClips[0]) << ke;
        EXPECT_TRUE(Player().IsPlaying()) << ke;
        EXPECT_TRUE(capture.Contains("outside")) << ke;
    }
}

TEST(SongS, WithoutClipsNothingPlaysAndNothingBreaks) {
    // Builds its own node because the fixture would fill audioClips. Length and position must both
    // read 0 with no clip to ask.
    HeadlessRig rig;
    Node* n = rig.engine.CreateNode("SongS");
    n->AddBehaviour<AudioSource>(rig.audio);
    auto* song = n->AddBehaviour<SongS>();
    Log::Capture capture;
    song->PlayBgmGame(0);
    EXPECT_FALSE(song->audioBgmPlay->IsPlaying());
    EXPECT_FLOAT_EQ(song->GetBGMPlayLengh(0), 0.0f);
    EXPECT_FLOAT_EQ(song->GetBGMPlayTime(0), 0.0f);
    EXPECT_TRUE(capture.Contains("no track clips"));
}

TEST(SongS, ADuplicateDestroysItselfAndTheFirstKeepsPlaying) {
    HeadlessRig rig;
    rig.engine.RegisterScene("GameS", [](Engine& e) { e.CreateNode("stage"); });
    Node* first = rig.engine.CreateNode("SongS");
    first->AddBehaviour<AudioSource>(rig.audio);
    auto* song = first->AddBehaviour<SongS>();
    song->audioClips = {ConstantClip(10, 0.1f)};
    song->PlayBgmGame(0);

    Node* second = rig.engine.CreateNode("SongS");
    second->AddBehaviour<AudioSource>(rig.audio);
    second->AddBehaviour<SongS>();
    // Checked before any frame runs: the duplicate is marked destroyed as soon as SongS is added
    // to it.
    EXPECT_TRUE(second->IsDestroyed());
    EXPECT_EQ(SongS::Instance, song);
    rig.engine.LoadScene("GameS");
    rig.Run(1.0);
    EXPECT_EQ(SongS::Instance, song);
    EXPECT_TRUE(song->audioBgmPlay->IsPlaying());
    // The position equals the whole time run, so neither the duplicate nor the scene load
    // restarted the track.
    EXPECT_NEAR(song->GetBGMPlayTime(0), 1.0f, 1e-3f);
}

class SongContent : public ::testing::Test {
protected:
    // The test's name is part of the path, so tests running side by side do not delete each
    // other's files.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        (std::string("bs_songs_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run may have left, since TearDown would not have run then.
    void SetUp() override { std::filesystem::remove_all(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(SongContent, BuildNodeLoadsOneClipPerTrackInOrder) {
    audiotest::WriteOpus(dir / SongS::ClipFile(0), 1.0);
    audiotest::WriteOpus(dir / SongS::ClipFile(1), 2.0);
    HeadlessRig rig;
    std::string error;
    SongS* song = SongS::BuildNode(rig.engine, rig.audio, dir, 2, error);
    ASSERT_NE(song, nullptr) << error;
    EXPECT_EQ(song->node->name, "SongS");
    ASSERT_NE(song->audioBgmPlay, nullptr);
    ASSERT_EQ(song->audioClips.size(), 2u);
    song->PlayBgmGame(1);
    // The files last 1 and 2 seconds, so a length of 2 shows that index 1 got the second file.
    EXPECT_NEAR(song->GetBGMPlayLengh(1), 2.0f, 1e-3f);
    // A second build returns the existing player and adds no node, which the child count confirms.
    EXPECT_EQ(SongS::BuildNode(rig.engine, rig.audio, dir, 2, error), song);
    EXPECT_EQ(rig.engine.Root()->ChildCount(), 1u);
}

// A missing track no longer stops the start: the match that plays it is refused, naming the file.
TEST_F(SongContent, AMissingClipIsRefusedWhenPlayedNotAtStartUp) {
    audiotest::WriteOpus(dir / SongS::ClipFile(0), 1.0);
    HeadlessRig rig;
    std::string error;
    SongS* song = SongS::BuildNode(rig.engine, rig.audio, dir, 2, error);
    ASSERT_NE(song, nullptr);
    EXPECT_TRUE(error.empty()) << error;
    rig.Frame();
    Log::Capture capture;
    EXPECT_FALSE(song->PlayBgmGame(1));
    // Spells the path out instead of calling ClipFile(1), which also pins the file naming.
    EXPECT_NE(song->LastError().find((dir / "music/track1.opus").string()), std::string::npos)
        << song->LastError();
    EXPECT_NE(song->LastError().find("not found"), std::string::npos) << song->LastError();
    EXPECT_TRUE(capture.Contains(song->LastError()));
    EXPECT_TRUE(song->PlayBgmGame(0)) << song->LastError();
}

// Built from a content directory: nothing is decoded at start-up, a track when its match plays
// it, and only that one is held; a broken track is refused when it is played, with its file named.
class SongFromContent : public ::testing::Test {
protected:
    HeadlessRig rig;
    std::filesystem::path dir;
    SongS* song = nullptr;
    void SetUp() override {
        dir = std::filesystem::path(::testing::TempDir()) /
              ("bs-songs-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        audiotest::WriteOpus(dir / SongS::ClipFile(0), 2.0);
        audiotest::WriteOpus(dir / SongS::ClipFile(1), 3.0);
        // An ofstream does not create missing folders, so the directory has to exist before the
        // broken file is written.
        std::filesystem::create_directories(dir / "music");
        // This file exists but is not Opus, so it fails on opening, unlike the missing file in the
        // test above.
        std::ofstream(dir / SongS::ClipFile(2)) << "not a wave file";
        std::string error;
        song = SongS::BuildNode(rig.engine, rig.audio, dir, 3, error);
        ASSERT_NE(song, nullptr) << error;
        EXPECT_TRUE(error.empty());
        rig.Frame();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(SongFromContent, OpensATrackWhenPlayedAndHoldsOnlyThatOne) {
    for (const auto& stream : song->audioStreams) EXPECT_EQ(stream, nullptr);
    ASSERT_TRUE(song->PlayBgmGame(1)) << song->LastError();
    ASSERT_NE(song->audioStreams[1], nullptr);
    EXPECT_EQ(song->audioBgmPlay->Player().Stream(), song->audioStreams[1]);
    EXPECT_NEAR(song->GetBGMPlayLengh(1), 3.0f, 1e-3f);
    EXPECT_EQ(song->audioStreams[0], nullptr);
    ASSERT_TRUE(song->PlayBgmGame(0)) << song->LastError();
    EXPECT_NEAR(song->GetBGMPlayLengh(0), 2.0f, 1e-3f);
    // Playing track 0 empties the slot of track 1, which keeps a single track open however many
    // have been played.
    EXPECT_EQ(song->audioStreams[1], nullptr);
    rig.Run(0.5);
    EXPECT_NEAR(song->GetBGMPlayTime(0), 0.5f, 1e-3f);
}

// The loading screen prepares the next match's track: opened and its start decoded before the
// match plays it, and the match then plays that very stream from its first frame.
TEST_F(SongFromContent, APreparedTrackIsTheOneTheMatchPlays) {
    ASSERT_TRUE(song->PlayBgmGame(0));
    const auto playing = song->audioBgmPlay->Player().Stream();
    song->PrepareBgmGame(1);
    ASSERT_NE(song->audioStreams[1], nullptr);
    // Kept before PlayBgmGame runs, so the later comparison would show if the match opened a new
    // stream instead of reusing this one.
    const auto prepared = song->audioStreams[1];
    // The track playing now plays on until the match replaces it.
    EXPECT_EQ(song->audioBgmPlay->Player().Stream(), playing);
    EXPECT_TRUE(song->audioBgmPlay->IsPlaying());
    ASSERT_TRUE(song->PlayBgmGame(1)) << song->LastError();
    EXPECT_EQ(song->audioBgmPlay->Player().Stream(), prepared);
    EXPECT_FLOAT_EQ(song->GetBGMPlayTime(1), 0.0f);
    // A track that cannot be opened is only refused when played.
    Log::Capture capture;
    song->PrepareBgmGame(2);
    EXPECT_FALSE(song->PlayBgmGame(2));
    EXPECT_NE(song->LastError().find("track2.opus"), std::string::npos) << song->LastError();
}

TEST_F(SongFromContent, ABrokenTrackIsRefusedWhenPlayedWithItsFileNamed) {
    // A good track plays first, so the IsPlaying check below shows that a refusal also silences
    // the previous track.
    ASSERT_TRUE(song->PlayBgmGame(0));
    Log::Capture capture;
    EXPECT_FALSE(song->PlayBgmGame(2));
    EXPECT_NE(song->LastError().find("track2.opus"), std::string::npos) << song->LastError();
    EXPECT_TRUE(capture.Contains("track2.opus"));
    EXPECT_FALSE(song->audioBgmPlay->IsPlaying());
    // The others still play afterwards.
    EXPECT_TRUE(song->PlayBgmGame(1)) << song->LastError();
    EXPECT_TRUE(song->audioBgmPlay->IsPlaying());
}

}  // namespace
}  // namespace bs
