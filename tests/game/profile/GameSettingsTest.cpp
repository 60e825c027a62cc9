/*
 * Feeds TOML text and command-line arguments to GameSettings::Load, which fills the engine's
 * Settings and the game's GameSettings in one call. The tests cover the defaults, flags winning
 * over the file, and two ways of failing: a bad flag refuses the load and leaves both structs as
 * they were, while a bad value in the file costs only that setting and adds a notice. The last two
 * check the joint help text and the handing of the keys to the InputSystem.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <set>

#include "engine/core/Engine.h"
#include "engine/input/InputSystem.h"
#include "profile/GameSettings.h"

namespace bs {
namespace {

using Keys = std::vector<std::string>;

// The game's settings and the engine's, read from one file of the test's own.
class GameSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "bs-game-settings-XXXXXX").string();
        // mkdtemp replaces the six X's in the string's own buffer, so pattern holds the real
        // folder name only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "settings.toml";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void WriteToml(const std::string& text) { std::ofstream(file) << text; }

    // Each call writes into the fixture's own engine, game and error, so values a test sets
    // beforehand are what the load starts from. exitNow is cleared first, so a true value
    // afterwards comes from this load.
    bool Load(const std::vector<std::string>& args, std::string* help = nullptr) {
        exitNow = false;
        return GameSettings::Load(file, args, engine, game, error, exitNow, help);
    }

    std::filesystem::path dir;
    std::filesystem::path file;
    Settings engine;
    GameSettings game;
    std::string error;
    bool exitNow = false;
};

// No file is written here, so this also shows that a missing settings file is not an error; its
// path is still recorded in the engine's settings.
TEST_F(GameSettingsTest, TheDefaultsAreTheStructsOwn) {
    ASSERT_TRUE(Load({})) << error;
    EXPECT_EQ(game.track, 0);
    EXPECT_EQ(game.dancer, 0);
    EXPECT_EQ(game.keyLeft, (Keys{"Left", "A"}));
    EXPECT_EQ(game.keyUp, (Keys{"Up", "W"}));
    EXPECT_EQ(game.keyRight, (Keys{"Right", "D"}));
    EXPECT_EQ(game.keyDown, (Keys{"Down", "S"}));
    EXPECT_EQ(game.keyBeat, (Keys{"Space"}));
    EXPECT_FALSE(game.autoplay);
    EXPECT_EQ(game.skill, 1.0f);
    EXPECT_EQ(game.backendTitleId, "beatstage");
    EXPECT_EQ(game.roomsAppId, "beatstage-rooms");
    EXPECT_EQ(engine.keyBack, (Keys{"Escape"}));
    EXPECT_EQ(engine.settingsFile, file.string());
}

// One file and one command line fill both structs; in each, the flags win over the file.
TEST_F(GameSettingsTest, OneFileAndOneCommandLineFillTheEngineAndTheGame) {
    WriteToml(R"(
[window]
width = 1600
[run]
fps = 30
track = 2
dancer = 1
[keys]
left = ["J"]
beat = "Return"
back = []
[autoplay]
skill = 0.5
[rooms]
url = "udp://127.0.0.1:9000"
)");
    // A key list can be given as one argument with commas (K,Left) or as several arguments in a
    // row (I Up). fps goes from the default to 30 in the file to 90 by flag, while track has no
    // flag and keeps the file's 2.
    ASSERT_TRUE(Load({"--fps", "90", "--key-left", "K,Left", "--dancer", "3", "--key-up", "I", "Up"}))
        << error;
    EXPECT_EQ(engine.windowWidth, 1600);
    EXPECT_EQ(engine.fps, 90);
    // An empty list in the file is a real value: it takes the default Escape away instead of
    // falling back to it.
    EXPECT_TRUE(engine.keyBack.empty());
    EXPECT_EQ(game.track, 2);
    EXPECT_EQ(game.dancer, 3);
    EXPECT_EQ(game.keyLeft, (Keys{"K", "Left"}));
    EXPECT_EQ(game.keyUp, (Keys{"I", "Up"}));
    // The file gives a bare string here, which is read as a list of one key.
    EXPECT_EQ(game.keyBeat, (Keys{"Return"}));
    EXPECT_EQ(game.keyRight, (Keys{"Right", "D"}));  // untouched keys keep their defaults
    EXPECT_FLOAT_EQ(game.skill, 0.5f);
    EXPECT_EQ(game.roomsUrl, "udp://127.0.0.1:9000");
}

// One refused command line: the arguments, the file's text beside them, and a piece of the message
// that must appear.
struct BadGameSetting {
    std::vector<std::string> args;
    const char* toml;
    const char* mentions;
};

class GameSettingsRefusedTest : public GameSettingsTest,
                                public testing::WithParamInterface<BadGameSetting> {};

// A bad game setting fails the whole load, the engine's settings too, with a message naming it.
TEST_P(GameSettingsRefusedTest, NamesTheSettingAndChangesNothing) {
    WriteToml(GetParam().toml);
    // Neither number is a value the load would set by itself (the default skill is 1), so finding
    // both unchanged afterwards proves that nothing was written before the refusal.
    engine.fps = 12345;
    game.skill = 0.25f;
    EXPECT_FALSE(Load(GetParam().args));
    EXPECT_NE(error.find(GetParam().mentions), std::string::npos) << error;
    EXPECT_EQ(engine.fps, 12345);
    EXPECT_EQ(game.skill, 0.25f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameSettingsRefusedTest,
    testing::Values(
        BadGameSetting{{"--skill", "1.5"}, "", "autoplay.skill (--skill) must be between 0 and 1, not 1.5"},
        BadGameSetting{{"--track", "-1"}, "", "run.track (--track) must be between 0 and 9999, not -1"},
        BadGameSetting{{"--redirect-port", "70000"}, "", "social.redirect_port (--redirect-port)"},
        BadGameSetting{
            {"--rooms-url", "http://x"}, "", "rooms.url (--rooms-url) must look like udp://host:port"},
        BadGameSetting{
            {"--key-beat", "Spacebar"}, "", "keys.beat (--key-beat) names an unknown key 'Spacebar'"},
        BadGameSetting{{"--advert-video", "long"}, "", "--advert-video"},
        // A flag is refused whatever the file says.
        BadGameSetting{
            {"--rooms-timeout", "0.1"}, "[keys]\nleft = 3\n", "rooms.timeout_seconds (--rooms-timeout)"}));

// One faulty piece of a settings file, a section header and then the bad line, with a part of the
// notice it must cause. The two-line shape matters, since the test counts on the line number.
struct BadFileSetting {
    const char* toml;
    const char* mentions;
};

class GameSettingsFileFallbackTest : public GameSettingsTest,
                                     public testing::WithParamInterface<BadFileSetting> {};

// A game setting the file gets wrong keeps its default, with a notice naming the file and line;
// the rest of the file, the engine's settings too, is read.
TEST_P(GameSettingsFileFallbackTest, KeepsTheDefaultAndSaysWhere) {
    WriteToml(std::string("[run]\nfps = 30\n") + GetParam().toml + "\n[autoplay]\nskill = 0.5\n");
    ASSERT_TRUE(Load({})) << error;
    // Compared with a fresh struct, so the test follows the defaults if they change. All the
    // settings that the cases spoil are checked in each case, the untouched ones too.
    const GameSettings defaults;
    EXPECT_EQ(engine.fps, 30);
    EXPECT_EQ(game.skill, 0.5f);
    EXPECT_EQ(game.roomsTimeoutSeconds, defaults.roomsTimeoutSeconds);
    EXPECT_EQ(game.keyLeft, defaults.keyLeft);
    EXPECT_EQ(game.keyBeat, defaults.keyBeat);
    EXPECT_EQ(game.advertVideoSeconds, defaults.advertVideoSeconds);
    EXPECT_EQ(game.roomsUrl, defaults.roomsUrl);
    // Exactly one notice: a fault must not be reported twice or set off others. The size is
    // asserted because the next line indexes the list.
    ASSERT_EQ(engine.settingsNotices.size(), 1u);
    const std::string& notice = engine.settingsNotices[0];
    EXPECT_NE(notice.find(file.string() + ", line 4"), std::string::npos) << notice;
    EXPECT_NE(notice.find(GetParam().mentions), std::string::npos) << notice;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameSettingsFileFallbackTest,
    testing::Values(BadFileSetting{"[rooms]\ntimeout_seconds = 0.1",
                                   "rooms.timeout_seconds = 0.1 must be between 0.5 and 120; it stays 5.0"},
                    BadFileSetting{"[keys]\nleft = 3", "keys.left = 3 must be a list of strings"},
                    BadFileSetting{"[keys]\nbeat = [\"Spacebar\"]", "names an unknown key 'Spacebar'"},
                    BadFileSetting{"[advert]\nvideo_seconds = \"long\"",
                                   "advert.video_seconds = \"long\" must be a number"},
                    BadFileSetting{"[rooms]\nurl = \"http://x\"",
                                   "rooms.url = \"http://x\" must look like udp://host:port"}));

TEST_F(GameSettingsTest, HelpListsTheEnginesAndTheGamesSettingsOnce) {
    std::string help;
    ASSERT_TRUE(Load({"--help"}, &help)) << error;
    EXPECT_TRUE(exitNow);
    Settings s;
    GameSettings g;
    // Both tables are bound and joined into one list, so a key or flag used by the engine and
    // again by the game shows up as a failed insert into the sets.
    config::Values all = Settings::Table().Bind(s);
    all.Append(GameSettings::Table().Bind(g));
    std::set<std::string_view> keys, flags;
    for (const auto& v : all.All()) {
        EXPECT_TRUE(keys.insert(v.spec->key).second) << "two settings have the key " << v.spec->key;
        EXPECT_TRUE(flags.insert(v.spec->flag).second) << "two settings have the flag " << v.spec->flag;
        const std::string tag = "[" + std::string(v.spec->key) + "]";
        // The brackets make the search match a whole key and not the start of a longer one. If the
        // tag is missing, at is npos and at + 1 wraps to 0, so the second search finds nothing
        // either and only the first check fails.
        const size_t at = help.find(tag);
        EXPECT_NE(at, std::string::npos) << tag;
        EXPECT_EQ(help.find(tag, at + 1), std::string::npos) << tag << " listed twice";
    }
    // A setting with a value shows its kind and default, with a key list joined by commas; the
    // switch shows just its default after the equals sign.
    for (const char* shown : {"--key-left KEYS=Left,A", "--key-beat KEYS=Space", "--autoplay=false",
                              "--title-id TEXT=beatstage", "--width INT=1280"})
        EXPECT_NE(help.find(shown), std::string::npos) << shown << "\n" << help;
    // Each in its place among the engine's: the match's track between the seed and the script,
    // the game's keys before the engine's own.
    const std::vector<std::string> order{
        "[run.seed]",  "[run.track]", "[run.script]",      "[run.dancer]", "[keys.left]",
        "[keys.beat]", "[keys.back]", "[keys.fullscreen]", "[log.level]",  "[autoplay.enabled]"};
    // Compares neighbours only; since each tag must come before the next, the whole order follows.
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(help.find(order[i - 1]), help.find(order[i])) << order[i - 1] << " before " << order[i];
}

TEST(GameSettingsKeys, TheGameBindsItsFiveActions) {
    Engine engine;
    InputSystem& input = InputSystem::Ensure(engine);
    GameSettings game;
    game.keyBeat = {"J", "K"};
    // An empty list must leave the action without keys, not bring back Down and S.
    game.keyDown = {};
    game.BindKeys(input);
    EXPECT_EQ(input.KeysFor("left"), (Keys{"Left", "A"}));
    EXPECT_EQ(input.KeysFor("up"), (Keys{"Up", "W"}));
    EXPECT_EQ(input.KeysFor("right"), (Keys{"Right", "D"}));
    EXPECT_TRUE(input.KeysFor("down").empty());
    EXPECT_EQ(input.KeysFor("beat"), (Keys{"J", "K"}));
    EXPECT_EQ(input.KeysFor("back"), (Keys{"Escape"}));  // the engine's own stays
}

}  // namespace
}  // namespace bs
