#include <gtest/gtest.h>

#include <filesystem>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "services/common/Crypto.h"
#include "sound/SoundS.h"
#include "startup/SceneS.h"
#include "startup/SplashS.h"
#include "tests/engine/audio/AudioTestRig.h"
#include "tests/engine/audio/OpusTestFile.h"

using namespace bs;
namespace fs = std::filesystem;

namespace {

TEST(Splash, EndsByLoadingTheMenuDirectlyAndStartingTheMenuMusic) {
    fs::path dir = fs::temp_directory_path() / ("bs-splash-" + Crypto::RandomHex(6));
    audiotest::WriteOpus(dir / "music/menu0.opus", 0.5);
    for (int k = 0; k < 9; ++k) audiotest::WriteWav(dir / ("sfx/sfx" + std::to_string(k) + ".wav"), 0.05);
    {
        AudioSystem audio(AudioSystem::Mode::Headless);
        // Declared after the audio system, so it is destroyed before it, and the sound node built
        // on both does not outlive the audio.
        Engine engine;
        std::string error;
        SoundS* sound = SoundS::BuildNode(engine, audio, dir, error);
        ASSERT_NE(sound, nullptr) << error;
        SceneS* loader = SceneS::BuildNode(engine);
        int built = 0;
        engine.RegisterScene("MenuS", [&](Engine& e) {
            ++built;
            e.CreateNode("menu");
        });
        // Silenced first, so that music playing after the splash can be put down to
        // FinishAnimSplash.
        sound->BgmPlayer(SoundS::bgmMenu)->Stop();
        Node* screen = engine.CreateNode("Splash");
        auto* splash = screen->AddBehaviour<SplashS>();
        engine.Step(1.0 / 60);
        EXPECT_FALSE(sound->BgmPlayer(SoundS::bgmMenu)->IsPlaying());

        splash->FinishAnimSplash();
        EXPECT_TRUE(sound->BgmPlayer(SoundS::bgmMenu)->IsPlaying());
        engine.Step(1.0 / 60);
        EXPECT_EQ(built, 1);
        EXPECT_EQ(engine.ActiveScene(), "MenuS");
        EXPECT_EQ(engine.FindNode("Splash"), nullptr);
        // No loading screen on this road.
        EXPECT_FALSE(loader->frame->ActiveSelf());
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
