/*
 * Tests the sound player against a headless audio rig, with no sound device output to listen to:
 * results are read from player state, play times and mixed samples. One fixture builds the node
 * tree by hand with constant clips, which makes voices countable; a second writes real Opus and
 * WAV files and lets BuildNode create the tree. The remaining tests cover the audio sources
 * underneath. Time moves only when a test calls the rig, so expected positions are sums of the
 * seconds run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "sound/SoundS.h"
#include "tests/engine/audio/AudioTestRig.h"
#include "tests/engine/audio/OpusTestFile.h"

namespace bs {
namespace {

using audiotest::ConstantClip;
using audiotest::HeadlessRig;

// A sound player laid out by hand: two music players and nine effects. Effect k lasts k + 1
// tenths of a second longer than the one before, so each clip can be told by its length, and
// every clip holds the sample 0.1 so a mix counts the voices playing.
class SoundPlayer : public ::testing::Test {
protected:
    HeadlessRig rig;
    SoundS* sound = nullptr;
    // Each index equals the id passed to the sound player, so effects[k] is the player that
    // PlaySfx(k) must reach. The pointers are borrowed from nodes created in rig.engine.
    std::vector<AudioSource*> music, effects;

    // The order of creation matters: the music group is made before the effects group because the
    // sound player picks its groups by child position, not by name. SoundS is added last, when
    // both groups and their players exist.
    void SetUp() override {
        Node* n = rig.engine.CreateNode("SoundS");
        Node* bgm = n->CreateChild("audioBgm");
        Node* sfx = n->CreateChild("audioSFX");
        for (int k = 0; k < 2; ++k) {
            auto* src = bgm->CreateChild("bgm" + std::to_string(k))->AddBehaviour<AudioSource>(rig.audio);
            src->SetClip(ConstantClip(10 + k, 0.1f));
            music.push_back(src);
        }
        for (int k = 0; k < 9; ++k) {
            auto* src = sfx->CreateChild("sfx" + std::to_string(k))->AddBehaviour<AudioSource>(rig.audio);
            // Lengths run from 1.0 s for effect 0 to 1.8 s for effect 8, long enough that no
            // effect ends during the short runs in these tests.
            src->SetClip(ConstantClip(1.0 + 0.1 * k, 0.1f));
            effects.push_back(src);
        }
        sound = n->AddBehaviour<SoundS>();
        rig.Frame();
    }
    // Counts effects and music together, so an expected count also catches a player that was
    // started by mistake in the other group.
    int Playing() const {
        int count = 0;
        for (auto* p : effects) count += p->IsPlaying();
        for (auto* p : music) count += p->IsPlaying();
        return count;
    }
};

TEST_F(SoundPlayer, TakesItsFirstChildAsMusicAndItsSecondAsEffects) {
    EXPECT_EQ(sound->audioBgm, sound->node->Child(0));
    EXPECT_EQ(sound->audioSFX, sound->node->Child(1));
    EXPECT_EQ(SoundS::Instance, sound);
    EXPECT_TRUE(sound->node->SurvivesSceneLoads());
}

TEST_F(SoundPlayer, EachEffectIdStartsItsOwnChildOnly) {
    for (int k = 0; k < 9; ++k) {
        sound->PlaySfx(k);
        EXPECT_TRUE(effects[k]->IsPlaying()) << k;
        EXPECT_EQ(sound->SfxPlayer(k), effects[k]) << k;
        EXPECT_EQ(Playing(), 1) << k;
        // Stopping the effect before the next round keeps the expected count at one; otherwise
        // round k would find k + 1 players running.
        effects[k]->Stop();
    }
}

TEST_F(SoundPlayer, MusicIdsReachTheirOwnChild) {
    sound->PlayBgm(1);
    EXPECT_TRUE(music[1]->IsPlaying());
    EXPECT_FALSE(music[0]->IsPlaying());
    sound->SetVolBgm(1, 0.3f);
    EXPECT_FLOAT_EQ(music[1]->Volume(), 0.3f);
    EXPECT_FLOAT_EQ(music[0]->Volume(), 1.0f);
    sound->PlayBgm(0);
    // Both music players are running during this half second. Stopping player 1 must then leave
    // player 0 both playing and at 0.5 s, so a stop that restarted its neighbour would show too.
    rig.Run(0.5);
    sound->StopBgm(1);
    EXPECT_FALSE(music[1]->IsPlaying());
    EXPECT_TRUE(music[0]->IsPlaying());
    EXPECT_NEAR(music[0]->Time(), 0.5f, 1e-3f);
}

TEST_F(SoundPlayer, PlayingAnEffectTwiceRestartsItInsteadOfLayering) {
    sound->PlaySfx(SoundS::sfxButton);
    rig.Run(0.2);
    EXPECT_NEAR(effects[0]->Time(), 0.2f, 1e-3f);
    sound->PlaySfx(SoundS::sfxButton);
    // No time has run since the second press, so the position is exactly zero if the clip was
    // rewound and still about 0.2 s if it was not.
    EXPECT_FLOAT_EQ(effects[0]->Time(), 0.0f);
    const auto mix = rig.MixLeft(256);
    for (float s : mix) ASSERT_NEAR(s, 0.1f, 1e-4f);  // one voice, not two
    // Mixing is itself what moves the play position: 256 samples at 48000 per second is about
    // 0.0053 s. A clip that had carried on from the first press would stand near 0.205 s.
    EXPECT_NEAR(effects[0]->Time(), 256.0f / 48000.0f, 1e-4f);
}

TEST_F(SoundPlayer, DifferentIdsPlayOverOneAnotherAndOverTheMusic) {
    sound->PlayBgm(SoundS::bgmMenu);
    sound->PlaySfx(SoundS::sfxHit);
    sound->PlaySfx(SoundS::sfxArrowRight);
    const auto mix = rig.MixLeft(256);
    // Three voices of 0.1 each add up to 0.3: one music player and two effects. A voice cut off by
    // another would leave 0.2.
    for (float s : mix) ASSERT_NEAR(s, 0.3f, 1e-4f);
    EXPECT_EQ(Playing(), 3);
}

TEST_F(SoundPlayer, UnknownIdsAreLoggedAndIgnored) {
    // The ids sit on both sides of the valid range 0 to 8: -1 just below it, 9 just past its end
    // and 100 far outside. A new capture for each id ties the message to that id's call.
    for (int ke : {-1, 9, 100}) {
        Log::Capture capture;
        sound->PlaySfx(ke);
        EXPECT_TRUE(capture.Contains("no effect player with id " + std::to_string(ke)));
    }
    // With two music players the valid ids are 0 and 1, so 2 is the first one past the end. One
    // capture spans play, stop and volume, so the check asks for the message from the group of
    // calls.
    for (int ke : {-1, 2}) {
        Log::Capture capture;
        sound->PlayBgm(ke);
        sound->StopBgm(ke);
        sound->SetVolBgm(ke, 0.1f);
        EXPECT_TRUE(capture.Contains("no music player with id " + std::to_string(ke)));
    }
    EXPECT_EQ(Playing(), 0);
}

TEST_F(SoundPlayer, MusicCarriesOnAcrossSceneLoads) {
    rig.engine.RegisterScene("MenuS", [](Engine& e) { e.CreateNode("menu"); });
    sound->PlayBgm(SoundS::bgmMenu);
    rig.Run(0.5);
    rig.engine.LoadScene("MenuS");
    rig.Run(0.5);
    EXPECT_EQ(SoundS::Instance, sound);
    EXPECT_TRUE(music[0]->IsPlaying());
    // Half a second before the load and half after it give 1.0 s. Music restarted by the load
    // would read 0.5 s, so this tells carrying on apart from starting again.
    EXPECT_NEAR(music[0]->Time(), 1.0f, 1e-3f);
}

TEST(SoundS, ADuplicateDestroysItselfAndLeavesTheFirstInPlace) {
    HeadlessRig rig;
    // Builds a complete tree under the given name, groups first and SoundS last, so the second one
    // differs from the first only in coming later.
    auto build = [&rig](const char* name) {
        Node* n = rig.engine.CreateNode(name);
        n->CreateChild("audioBgm")->CreateChild("m")->AddBehaviour<AudioSource>(rig.audio);
        n->CreateChild("audioSFX")->CreateChild("s")->AddBehaviour<AudioSource>(rig.audio);
        return n->AddBehaviour<SoundS>();
    };
    SoundS* first = build("first");
    // The returned pointer is dropped on purpose, since the duplicate's node is gone after the
    // next frame.
    build("second");
    // Checked before any frame runs, so the duplicate must not take over Instance even for a
    // moment. The removal of its node is checked only after the frame.
    EXPECT_EQ(SoundS::Instance, first);
    rig.Frame();
    EXPECT_EQ(rig.engine.FindNode("second"), nullptr);
    EXPECT_NE(rig.engine.FindNode("first"), nullptr);
}

class SoundContent : public ::testing::Test {
protected:
    // The running test's name is part of the path, so tests of this fixture do not share files
    // when they run side by side.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        (std::string("bs_sounds_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        // Clears what an interrupted earlier run may have left, so a stale file cannot stand in
        // for one that should be missing.
        std::filesystem::remove_all(dir);
        audiotest::WriteOpus(dir / SoundS::BgmFile(0), 2.0);
        // Effect k lasts 0.1 + 0.05 * k seconds, from 0.1 s for the first to 0.5 s for id 8. The
        // distinct lengths later prove that each file landed on its own id.
        for (int k = 0; k < SoundS::sfxCount; ++k)
            audiotest::WriteWav(dir / SoundS::SfxFile(k), 0.1 + 0.05 * k);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(SoundContent, BuildNodeLaysOutTheGroupsFromTheContentFiles) {
    HeadlessRig rig;
    std::string error;
    SoundS* sound = SoundS::BuildNode(rig.engine, rig.audio, dir, error);
    ASSERT_NE(sound, nullptr) << error;
    EXPECT_EQ(SoundS::Instance, sound);
    ASSERT_NE(sound->audioBgm, nullptr);
    ASSERT_NE(sound->audioSFX, nullptr);
    EXPECT_EQ(sound->audioBgm->ChildCount(), 1u);
    EXPECT_EQ(sound->audioSFX->ChildCount(), 9u);
    AudioSource* menu = sound->BgmPlayer(SoundS::bgmMenu);
    ASSERT_NE(menu, nullptr);
    EXPECT_NEAR(menu->Length(), 2.0f, 1e-3f);
    EXPECT_TRUE(menu->Loop());
    for (int k = 0; k < SoundS::sfxCount; ++k) {
        ASSERT_NE(sound->SfxPlayer(k), nullptr) << k;
        EXPECT_NEAR(sound->SfxPlayer(k)->Length(), 0.1f + 0.05f * k, 1e-3f) << k;
        EXPECT_FALSE(sound->SfxPlayer(k)->Loop()) << k;
    }
    // The menu music loops cleanly past its end.
    sound->PlayBgm(SoundS::bgmMenu);
    // The menu clip is 2.0 s long, so 2.5 s of running wraps once and leaves the position at 0.5
    // s.
    rig.Run(2.5);
    EXPECT_TRUE(menu->IsPlaying());
    EXPECT_NEAR(menu->Time(), 0.5f, 1e-3f);
    // With a player already in place, BuildNode hands back that same one instead of building a
    // second tree.
    EXPECT_EQ(SoundS::BuildNode(rig.engine, rig.audio, dir, error), sound);
}

TEST_F(SoundContent, BuildNodeFailsNamingTheMissingEffect) {
    // Removing effect 6 leaves the music and effects 0 to 5 readable, so the failure comes with
    // part of the content in order. The empty root at the end shows that no half-built tree is
    // left behind.
    std::filesystem::remove(dir / SoundS::SfxFile(6));
    HeadlessRig rig;
    std::string error;
    Log::Capture capture;
    EXPECT_EQ(SoundS::BuildNode(rig.engine, rig.audio, dir, error), nullptr);
    EXPECT_NE(error.find((dir / "sfx/sfx6.wav").string()), std::string::npos) << error;
    EXPECT_TRUE(capture.Contains(error));
    EXPECT_EQ(rig.engine.Root()->ChildCount(), 0u);
}

// The players SoundS and SongS are made of.
TEST(AudioSource, PlayOnAwakePlaysOnceItsSceneStarts) {
    HeadlessRig rig;
    auto* eager = rig.engine.CreateNode("eager")->AddBehaviour<AudioSource>(rig.audio);
    auto* quiet = rig.engine.CreateNode("quiet")->AddBehaviour<AudioSource>(rig.audio);
    for (auto* src : {eager, quiet}) src->SetClip(ConstantClip(1.0, 0.1f));
    // The flag is set before the first frame, because that frame is when the source starts and
    // reads it. The quiet source has the same clip and differs only in the flag.
    eager->playOnAwake = true;
    EXPECT_FALSE(eager->IsPlaying());
    rig.Frame();
    EXPECT_TRUE(eager->IsPlaying());
    EXPECT_FALSE(quiet->IsPlaying());
}

TEST(AudioSource, ADestroyedPlayerFallsSilent) {
    HeadlessRig rig;
    Node* a = rig.engine.CreateNode("a");
    auto* src = a->AddBehaviour<AudioSource>(rig.audio);
    src->SetClip(ConstantClip(1.0, 0.1f));
    // The source has to be playing before its node is destroyed, or the silence checked below
    // would prove nothing. After Destroy the test reads only the mix and no longer touches src.
    src->Play();
    rig.Frame();
    a->Destroy();
    rig.Frame();
    for (float s : rig.MixLeft(64)) ASSERT_FLOAT_EQ(s, 0.0f);
}

}  // namespace
}  // namespace bs
