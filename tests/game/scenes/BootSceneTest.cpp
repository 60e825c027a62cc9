/*
 * Starts the game's first scene on a small content folder made for each test and checks what
 * BootScene::Build leaves behind. With complete content it must create the long-lived singletons,
 * start the menu music and set a default song; with a broken catalog, portrait or effect it must
 * return false and name the file. The content folder is a process-wide setting in Paths, so the
 * fixture points it at the new folder and clears it afterwards.
 */
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Paths.h"
#include "profile/GlobalVarS.h"
#include "profile/ListCharacter.h"
#include "profile/ListTrack.h"
#include "scenes/BootScene.h"
#include "sound/SoundS.h"
#include "tests/engine/audio/AudioTestRig.h"
#include "tests/engine/audio/OpusTestFile.h"

using namespace bs;
namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Writes a real 4 by 4 opaque picture, so the loader has something valid to decode. The surface
// belongs to this function and is freed after saving.
void WritePng(const fs::path& path) {
    fs::create_directories(path.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 60, 170, 255));
    IMG_SavePNG(s, path.string().c_str());
    SDL_FreeSurface(s);
}

// A complete small content directory: two dancers, one short track, the menu music, nine effects.
class BootContent : public testing::Test {
protected:
    // The process id and the test's name keep parallel runs and neighbouring tests out of each
    // other's files.
    fs::path dir =
        fs::temp_directory_path() / ("bs-boot-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    // Starts by deleting the folder, so it can be called again in the middle of a test to get
    // undamaged content back.
    void SetUp() override {
        fs::remove_all(dir);
        WriteText(dir / "characters.json",
                  R"({"list":[{"name":"A","id":"a","isOwned":1},{"name":"B","id":"b","isOwned":0}]})");
        WriteText(dir / "tracks.json",
                  R"({"list":[{"title":"T","singer":"S","time":"0:01","difficulty":"Normal","score":0}]})");
        WritePng(dir / "pict/portrait_a.png");
        WritePng(dir / "pict/portrait_b.png");
        WritePng(dir / "pict/logo.png");
        audiotest::WriteOpus(dir / "music/track0.opus", 1.0);
        audiotest::WriteOpus(dir / "music/menu0.opus", 0.5);
        // Numbered sfx0.wav to sfx8.wav.
        for (int k = 0; k < 9; ++k) audiotest::WriteWav(dir / ("sfx/sfx" + std::to_string(k) + ".wav"), 0.05);
        Paths::SetContentDir(dir);
    }
    void TearDown() override {
        Paths::SetContentDir({});
        fs::remove_all(dir);
    }
};

TEST_F(BootContent, BuildsTheLongLivedObjectsAndPlaysTheMenuMusic) {
    // Locals are destroyed in reverse order, so the engine and its nodes go before the audio
    // system that was passed to Build.
    AudioSystem audio(AudioSystem::Mode::Headless);
    Engine engine;
    std::string error;
    ASSERT_TRUE(BootScene::Build(engine, audio, error)) << error;
    ASSERT_NE(GlobalVarS::Instance, nullptr);
    ASSERT_NE(ListCharacter::Instance, nullptr);
    ASSERT_NE(ListTrack::Instance, nullptr);
    ASSERT_NE(SoundS::Instance, nullptr);
    EXPECT_EQ(ListCharacter::Instance->DtCharacterList.size(), 2u);
    EXPECT_EQ(ListTrack::Instance->DtTrackList.size(), 1u);
    EXPECT_TRUE(SoundS::Instance->BgmPlayer(SoundS::bgmMenu)->IsPlaying());
    // A player who has not picked a song yet has the first track's, named as a pick names it.
    EXPECT_EQ(GlobalVarS::Instance->songName, "\"T\"\n- S -");
    // The catalog's word Normal becomes 1.
    EXPECT_EQ(GlobalVarS::Instance->difficulty, 1);
    // They outlive a scene change.
    engine.RegisterScene("Next", [](Engine& e) { e.CreateNode("next"); });
    // The change takes effect within the call: the lookups below see the new scene without a frame
    // being run.
    engine.LoadScene("Next");
    EXPECT_NE(engine.FindNode("SoundS"), nullptr);
    EXPECT_NE(engine.FindNode("GlobalVarS"), nullptr);
    // The Canvas node is not among those kept, so nothing of that name is left in a scene that
    // makes only its own node.
    EXPECT_EQ(engine.FindNode("Canvas"), nullptr);
}

struct BadContent {
    const char* what;
    // Damages one file in an otherwise complete folder.
    std::function<void(const fs::path&)> spoil;
    const char* named;  // the error must name this file
};

TEST_F(BootContent, ContentTheGameCannotRunWithoutStopsTheStartWithTheFileNamed) {
    const BadContent cases[] = {
        {"malformed dancer catalog", [](const fs::path& d) { WriteText(d / "characters.json", "{not json"); },
         "characters.json"},
        {"track catalog without a list",
         [](const fs::path& d) { WriteText(d / "tracks.json", R"({"items":[]})"); }, "tracks.json"},
        {"missing portrait", [](const fs::path& d) { fs::remove(d / "pict/portrait_b.png"); },
         "portrait_b.png"},
        {"broken effect clip", [](const fs::path& d) { WriteText(d / "sfx/sfx4.wav", "RIFFnope"); },
         "sfx4.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the folder before each case. Without it the first case's broken dancer catalog
        // would still be there in the later ones, and the start could fail on that file instead of
        // the one under test.
        SetUp();
        c.spoil(dir);
        // A new audio system and engine for each case, so nothing built by an earlier failed start
        // carries over.
        AudioSystem audio(AudioSystem::Mode::Headless);
        Engine engine;
        std::string error;
        EXPECT_FALSE(BootScene::Build(engine, audio, error));
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
}

// A track's music is read when its match plays it, so a missing one refuses that match (SongS's
// tests) and no longer stops the start.
TEST_F(BootContent, AMissingTrackClipDoesNotStopTheStart) {
    // Removed after SetUp wrote it; the catalog still lists the track.
    fs::remove(dir / "music/track0.opus");
    AudioSystem audio(AudioSystem::Mode::Headless);
    Engine engine;
    std::string error;
    EXPECT_TRUE(BootScene::Build(engine, audio, error)) << error;
    // Success must also leave no message behind, so a missing clip is not reported here at all.
    EXPECT_TRUE(error.empty()) << error;
}

}  // namespace
