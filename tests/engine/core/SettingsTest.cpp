/*
 * Checks how settings are put together from built-in defaults, a TOML file and command-line flags,
 * with flags winning over the file and the file over the defaults. Each test gets its own
 * temporary directory, writes a file there if it needs one, and loads through LoadOk or LoadError,
 * which also check the error text and exit flag. The two sources fail differently: a bad value in
 * the file falls back to its default and leaves a notice, while a bad flag makes the load fail.
 * The last tests check the help text, the settings table and the lookup in the config directory.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Settings.h"

namespace bs {
namespace {

class SettingsTest : public testing::Test {
protected:
    // Only the directory is made here. The settings file does not exist until WriteToml is called,
    // so a test that skips that call loads without a file.
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "bs-settings-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's writable buffer,
        // and pattern holds the real path only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "settings.toml";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a load reads it. A second call replaces the earlier text.
    void WriteToml(const std::string& text) { std::ofstream(file) << text; }

    // Loads from the test's file with these arguments; fails the test on an error.
    Settings LoadOk(const std::vector<std::string>& args = {}) {
        Settings s;
        std::string error;
        // Starts as the opposite of the expected result, so the check below passes only if Load
        // clears it.
        bool exitNow = true;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns Settings.
        EXPECT_TRUE(Settings::Load(file, args, s, error, exitNow)) << error;
        EXPECT_FALSE(exitNow);
        return s;
    }
    // Loads expecting a failure; returns the message.
    std::string LoadError(const std::vector<std::string>& args = {}) {
        Settings s;
        s.fps = 12345;  // a failed load leaves this untouched
        std::string error;
        bool exitNow = false;
        EXPECT_FALSE(Settings::Load(file, args, s, error, exitNow));
        EXPECT_EQ(s.fps, 12345);
        EXPECT_FALSE(error.empty());
        return error;
    }

    std::filesystem::path dir;
    std::filesystem::path file;
};

using Keys = std::vector<std::string>;

// A missing file at the usual path is not an error: the load succeeds and the defaults stand. A
// missing file named by --config is one, as the bad flag cases show.
TEST_F(SettingsTest, DefaultsWithoutAFileOrFlags) {
    const Settings s = LoadOk();
    EXPECT_EQ(s.windowWidth, 1280);
    EXPECT_EQ(s.windowHeight, 720);
    EXPECT_FALSE(s.fullscreen);
    EXPECT_FALSE(s.headless);
    EXPECT_EQ(s.fps, 60);
    EXPECT_EQ(s.screenshot, "");
    EXPECT_EQ(s.screenshotAt, 0.0);
    EXPECT_EQ(s.contentDir, Paths::DefaultContentDir().string());
    EXPECT_EQ(s.scene, "");
    EXPECT_FALSE(s.seed.has_value());
    EXPECT_EQ(s.musicVolume, 1.0f);
    EXPECT_EQ(s.effectsVolume, 1.0f);
    EXPECT_EQ(s.inputOffsetMs, 0);
    EXPECT_EQ(s.keyBack, (Keys{"Escape"}));
    EXPECT_EQ(s.keyFullscreen, (Keys{"F11"}));
    EXPECT_EQ(s.logLevel, "info");
}

TEST_F(SettingsTest, TomlOverridesDefaults) {
    WriteToml(R"(
[window]
width = 1920
height = 1080
fullscreen = true

[run]
headless = true
fps = 144
scene = "GameS"
seed = -7

[screenshot]
path = "out.png"
at = 2.5

[content]
dir = "/opt/content"

[audio]
music_volume = 0.5
effects_volume = 0     # an integer where a number is expected

[input]
offset_ms = -35

[keys]
fullscreen = "F12"       # one name alone is a list of one
back = []                # unbound

[log]
level = "debug"
)");
    // The values in the file differ from their defaults, so a key that was ignored would show up
    // below.
    const Settings s = LoadOk();
    EXPECT_EQ(s.windowWidth, 1920);
    EXPECT_EQ(s.windowHeight, 1080);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_TRUE(s.headless);
    EXPECT_EQ(s.fps, 144);
    EXPECT_EQ(s.scene, "GameS");
    // The seed is optional, so this comparison also fails if it was left unset.
    EXPECT_EQ(s.seed, -7);
    EXPECT_EQ(s.screenshot, "out.png");
    EXPECT_EQ(s.screenshotAt, 2.5);
    EXPECT_EQ(s.contentDir, "/opt/content");
    EXPECT_EQ(s.musicVolume, 0.5f);
    EXPECT_EQ(s.effectsVolume, 0.0f);
    EXPECT_EQ(s.inputOffsetMs, -35);
    EXPECT_EQ(s.keyFullscreen, (Keys{"F12"}));
    EXPECT_TRUE(s.keyBack.empty());
    EXPECT_EQ(s.eventTiming, "device");  // untouched settings keep their defaults
    EXPECT_EQ(s.logLevel, "debug");
}

TEST_F(SettingsTest, FlagsOverrideToml) {
    WriteToml(
        "[window]\nwidth = 1920\nheight = 1080\n[run]\nfps = 30\nseed = 5\n[keys]\nfullscreen = [\"F10\"]\n");
    // Covers both ways to give a value, "--width 800" and "--fps=90", and a negative value that
    // must not be taken for a flag. The comma-separated key list replaces the file's F10 instead
    // of adding to it.
    const Settings s =
        LoadOk({"--width", "800", "--fps=90", "--seed", "99", "--key-fullscreen", "F12,F11", "--headless",
                "--music-volume", "0.25", "--input-offset", "-12", "--scene", "MenuS"});
    EXPECT_EQ(s.windowWidth, 800);
    EXPECT_EQ(s.windowHeight, 1080);  // from the file, no flag
    EXPECT_EQ(s.fps, 90);
    EXPECT_EQ(s.seed, 99);
    EXPECT_EQ(s.keyFullscreen, (Keys{"F12", "F11"}));
    EXPECT_TRUE(s.headless);
    EXPECT_EQ(s.musicVolume, 0.25f);
    EXPECT_EQ(s.inputOffsetMs, -12);
    EXPECT_EQ(s.scene, "MenuS");
}

// A bare boolean flag can only turn a setting on, so the "=false" form is what overrides a true in
// the file.
TEST_F(SettingsTest, FlagsCanTurnOffABooleanAndUnbindAKey) {
    WriteToml("[window]\nfullscreen = true\n");
    const Settings s = LoadOk({"--fullscreen=false", "--key-back", ""});
    EXPECT_FALSE(s.fullscreen);
    EXPECT_TRUE(s.keyBack.empty());
}

// A key list takes arguments up to the next flag: Escape and Backspace go to the first list, F12
// to the second.
TEST_F(SettingsTest, KeyListsAcceptSeveralArguments) {
    const Settings s = LoadOk({"--key-back", "Escape", "Backspace", "--key-fullscreen", "F12"});
    EXPECT_EQ(s.keyBack, (Keys{"Escape", "Backspace"}));
    EXPECT_EQ(s.keyFullscreen, (Keys{"F12"}));
}

TEST_F(SettingsTest, ScreenshotWithAt) {
    const Settings s = LoadOk({"--headless", "--screenshot", "out.png", "--at", "1"});
    EXPECT_EQ(s.screenshot, "out.png");
    EXPECT_EQ(s.screenshotAt, 1.0);
}

TEST_F(SettingsTest, AMalformedFileGivesTheDefaultsAndANoticeNamingTheFileAndLine) {
    WriteToml("[window]\nwidth = 1000\nheight = = 3\n");
    const Settings s = LoadOk({"--fps", "30"});
    EXPECT_EQ(s.windowWidth, 1280);  // nothing of the file is used
    EXPECT_EQ(s.fps, 30);            // the flags are
    // ASSERT stops the test here, because the next line indexes the first notice.
    ASSERT_EQ(s.settingsNotices.size(), 1u);
    const std::string& notice = s.settingsNotices[0];
    EXPECT_NE(notice.find(file.string()), std::string::npos) << notice;
    EXPECT_NE(notice.find("line 3"), std::string::npos) << notice;
}

// One bad setting and what its notice must contain. The line number counts within the whole file
// the test builds, not within this fragment.
struct BadValueCase {
    const char* toml;
    const char* mentions;  // the key and the value as the file has them
    const char* line;      // "line N" in the notice
};

// Inherits the directory setup, so each case runs with a directory and file of its own.
class SettingsBadValueTest : public SettingsTest, public testing::WithParamInterface<BadValueCase> {};

// One value the file gets wrong keeps its default and is named with its file, line and value;
// the file's other settings, before and after it, are read.
TEST_P(SettingsBadValueTest, FallsBackToThatValuesDefaultWithANotice) {
    WriteToml(std::string("[screenshot]\npath = \"shot.png\"\n") + GetParam().toml +
              "\n[content]\ndir = \"/c\"\n");
    const Settings s = LoadOk();
    const Settings defaults;
    EXPECT_EQ(s.screenshot, "shot.png");
    EXPECT_EQ(s.contentDir, "/c");
    // These checks cover the settings that the cases below break, and they run for each case, so a
    // bad value that leaked into another of these settings would also fail.
    EXPECT_EQ(s.windowWidth, defaults.windowWidth);
    EXPECT_EQ(s.fullscreen, defaults.fullscreen);
    EXPECT_EQ(s.musicVolume, defaults.musicVolume);
    EXPECT_EQ(s.keyBack, defaults.keyBack);
    EXPECT_EQ(s.seed, defaults.seed);
    EXPECT_EQ(s.logLevel, defaults.logLevel);
    EXPECT_EQ(s.eventTiming, defaults.eventTiming);
    ASSERT_EQ(s.settingsNotices.size(), 1u);
    const std::string& notice = s.settingsNotices[0];
    EXPECT_NE(notice.find(file.string()), std::string::npos) << notice;
    EXPECT_NE(notice.find(GetParam().mentions), std::string::npos) << notice;
    EXPECT_NE(notice.find(GetParam().line), std::string::npos) << notice;
}

// The cases cover wrong types, values out of range and unknown names. Nothing is converted to fit:
// 1 does not count as true, and 1.5 is not cut down to a seed of 1. A list with one bad element is
// dropped whole, so back = ["A", 3] gives the default keys and not just A.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsBadValueTest,
    testing::Values(
        BadValueCase{"[window]\nwidth = \"wide\"", "window.width = \"wide\" must be an integer", "line 4"},
        BadValueCase{"[window]\n\nfullscreen = 1", "window.fullscreen = 1 must be true or false", "line 5"},
        BadValueCase{"[window]\nwidth = 99999999999", "window.width = 99999999999", "line 4"},
        BadValueCase{"[window]\nwidth = 0", "window.width = 0 must be between 1 and 16384; it stays 1280",
                     "line 4"},
        BadValueCase{"[audio]\nmusic_volume = 7",
                     "audio.music_volume = 7 must be between 0 and 1; it stays 1.0", "line 4"},
        BadValueCase{"[audio]\nmusic_volume = \"loud\"", "audio.music_volume = \"loud\"", "line 4"},
        BadValueCase{"[keys]\nback = [\"A\", 3]", "keys.back = 3", "line 4"},
        BadValueCase{"[keys]\nback = 3", "keys.back = 3", "line 4"},
        BadValueCase{"[keys]\nback = [\"Spcae\"]", "names an unknown key 'Spcae'", "line 4"},
        BadValueCase{"[run]\nseed = 1.5", "run.seed = 1.5", "line 4"},
        BadValueCase{"[log]\nlevel = false", "log.level = false", "line 4"},
        BadValueCase{"[log]\nlevel = \"loud\"", "log.level = \"loud\" must be debug, info, warn or error",
                     "line 4"},
        BadValueCase{"[input]\nevent_timing = \"soon\"", "input.event_timing = \"soon\"", "line 4"}));

TEST_F(SettingsTest, UnknownTomlKeysAreNoticesNotErrors) {
    // Three mistakes give three notices in file order. The misspelt key is named on its own, while
    // an unknown table is named once as a table and not by the keys in it. The height after the
    // misspelling is still read.
    WriteToml("[window]\nwidht = 800\nheight = 600\n[sound]\nvolume = 1\n[run.extra]\nx = 1\n");
    const Settings s = LoadOk();
    EXPECT_EQ(s.windowHeight, 600);
    EXPECT_EQ(s.windowWidth, 1280);
    const std::vector<std::string>& notices = s.settingsNotices;
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_NE(notices[0].find("'window.widht'"), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find(file.string() + ", line 2"), std::string::npos) << notices[0];
    EXPECT_NE(notices[1].find("'sound'"), std::string::npos) << notices[1];
    EXPECT_NE(notices[2].find("'run.extra'"), std::string::npos) << notices[2];
}

// The file is the game's to mend; a flag is the player's own typing and still stops the start.
TEST_F(SettingsTest, AFlagOutOfRangeIsStillAnErrorWhateverTheFileSays) {
    WriteToml("[audio]\nmusic_volume = 7\n");
    // Both the file's 7 and the flag's 3 lie outside 0 to 1, but only the flag makes the load
    // fail.
    const std::string error = LoadError({"--music-volume", "3"});
    EXPECT_NE(error.find("--music-volume"), std::string::npos) << error;
    // A flag wins over the file's bad value, which then costs nothing.
    const Settings s = LoadOk({"--music-volume", "0.5"});
    EXPECT_FLOAT_EQ(s.musicVolume, 0.5f);
    EXPECT_TRUE(s.settingsNotices.empty());
}

// Arguments that must make the load fail, and the text the error must contain.
struct BadFlagCase {
    std::vector<std::string> args;
    const char* mentions;
};

class SettingsBadFlagTest : public SettingsTest, public testing::WithParamInterface<BadFlagCase> {};

// LoadError also checks that the failed load left the caller's settings unchanged.
TEST_P(SettingsBadFlagTest, IsAnErrorNamingIt) {
    const std::string error = LoadError(GetParam().args);
    EXPECT_NE(error.find(GetParam().mentions), std::string::npos) << error;
}

// "--at 2" alone breaks a rule between two settings, so its error names the missing --screenshot;
// with a screenshot given, -1 fails on its own account. The twenty-digit seed does not fit in 64
// bits, and "7x" fails because the whole text must be a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsBadFlagTest,
    testing::Values(BadFlagCase{{"--bogus"}, "--bogus"}, BadFlagCase{{"--width", "wide"}, "--width"},
                    BadFlagCase{{"--width", "0"}, "--width"}, BadFlagCase{{"--fps", "0"}, "--fps"},
                    BadFlagCase{{"--at", "2"}, "--screenshot"},
                    BadFlagCase{{"--at", "-1", "--screenshot", "a.png"}, "--at"},
                    BadFlagCase{{"--music-volume", "1.5"}, "--music-volume"},
                    BadFlagCase{{"--effects-volume", "-0.1"}, "--effects-volume"},
                    BadFlagCase{{"--input-offset", "5000"}, "--input-offset"},
                    BadFlagCase{{"--log-level", "loud"}, "--log-level"},
                    BadFlagCase{{"--key-back", "Spacebar"}, "Spacebar"},
                    BadFlagCase{{"--seed", "99999999999999999999"}, "--seed"},
                    BadFlagCase{{"--seed", "7x"}, "--seed"}, BadFlagCase{{"stray"}, "stray"},
                    BadFlagCase{{"--config", "/nonexistent/beatstage.toml"}, "/nonexistent/beatstage.toml"}));

TEST_F(SettingsTest, RulesApplyToTheFileToo) {
    // A time without a screenshot path breaks the rule between the two settings. From the file it
    // is reset to 0 with a notice; the same value given as a flag, at the end of this test, is an
    // error.
    WriteToml("[screenshot]\nat = 3\n");
    const Settings s = LoadOk();
    EXPECT_EQ(s.screenshotAt, 0);
    ASSERT_EQ(s.settingsNotices.size(), 1u);
    EXPECT_NE(s.settingsNotices[0].find("screenshot.at"), std::string::npos) << s.settingsNotices[0];
    EXPECT_NE(LoadError({"--at", "3"}).find("screenshot.at"), std::string::npos);
}

TEST_F(SettingsTest, ConfigFlagReadsAnotherFile) {
    WriteToml("[run]\nfps = 30\n");
    const auto other = dir / "other.toml";
    std::ofstream(other) << "[run]\nfps = 45\n";
    // The usual file is still in place and gives 30, so the 45 below can only come from the file
    // named by --config.
    EXPECT_EQ(LoadOk().fps, 30);
    EXPECT_EQ(LoadOk({"--config", other.string()}).fps, 45);
}

TEST_F(SettingsTest, HelpListsEverySettingWithItsDefault) {
    WriteToml("this is not toml");  // help still works
    Settings s;
    std::string error, help;
    bool exitNow = false;
    // Asking for help counts as a successful load, and exitNow tells the caller to stop there. The
    // text comes back through the last argument.
    ASSERT_TRUE(Settings::Load(file, {"--help"}, s, error, exitNow, &help)) << error;
    EXPECT_TRUE(exitNow);
    Settings defaults;
    // The bound values refer to fields of defaults, so that object has to outlive them.
    const config::Values values = Settings::Table().Bind(defaults);
    for (const auto& value : values.All()) {
        const std::string flag(value.spec->flag);
        // The space or equals sign after the flag keeps a longer flag that starts with the same
        // letters from counting as a match.
        const bool listed = help.find("  " + flag + " ") != std::string::npos ||
                            help.find("  " + flag + "=") != std::string::npos;
        EXPECT_TRUE(listed) << flag;
        EXPECT_NE(help.find("[" + std::string(value.spec->key) + "]"), std::string::npos) << value.spec->key;
        const std::string shown = config::ShownText(value.ref);
        // A setting whose default has no text to show is checked for its flag and key only.
        if (!shown.empty()) {
            EXPECT_NE(help.find("=" + shown), std::string::npos) << flag << "=" << shown;
        }
    }
    // The loop above takes its expected values from the settings table itself, so these literals
    // also catch a default that changed there.
    for (const char* shown : {"=1280", "=720", "=60", "=Escape", "=F11", "=info", "--config"})
        EXPECT_NE(help.find(shown), std::string::npos) << shown << "\n" << help;
    EXPECT_NE(help.find("=" + Paths::DefaultContentDir().string()), std::string::npos);
}

TEST_F(SettingsTest, TableKeysFlagsAndFieldsAreUnique) {
    Settings s;
    const config::Values bound = Settings::Table().Bind(s);
    const auto& values = bound.All();
    for (size_t i = 0; i < values.size(); ++i) {
        const config::Spec& a = *values[i].spec;
        EXPECT_TRUE(a.flag.starts_with("--")) << a.flag;
        // The dot separates the TOML table from the key inside it, as in window.width.
        EXPECT_NE(a.key.find('.'), std::string_view::npos) << a.key;
        // Starting at i + 1 compares each pair once and never an entry with itself. Two entries
        // bound to one field would overwrite each other's value.
        for (size_t j = i + 1; j < values.size(); ++j) {
            EXPECT_NE(a.key, values[j].spec->key);
            EXPECT_NE(a.flag, values[j].spec->flag);
            EXPECT_FALSE(values[i].ref == values[j].ref) << a.key << " and " << values[j].spec->key;
        }
    }
}

TEST_F(SettingsTest, DefaultFileIsInTheConfigDirectory) {
    const char* old = getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the string getenv returned. Afterwards old serves
    // only to tell whether the variable was set.
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
    EXPECT_EQ(Settings::FileInConfigDir(), dir / "xdg" / "beatstage" / "settings.toml");
    std::filesystem::create_directories(dir / "xdg" / "beatstage");
    std::ofstream(dir / "xdg" / "beatstage" / "settings.toml") << "[window]\nheight = 900\n";
    // The first entry stands for the program name. This form of Load must skip it, since a stray
    // word among the arguments is an error.
    std::vector<std::string> args = {"beatstage", "--width", "1000"};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change until Load has returned.
    for (auto& a : args) argv.push_back(a.data());
    Settings s;
    std::string error;
    bool exitNow = false;
    // No path is passed here: the height of 900 shows that Load found the file in the config
    // directory by itself, and the width shows that the flags were read too.
    EXPECT_TRUE(Settings::Load(static_cast<int>(argv.size()), argv.data(), s, error, exitNow)) << error;
    EXPECT_EQ(s.windowWidth, 1000);
    EXPECT_EQ(s.windowHeight, 900);
    // The environment belongs to the whole process, so later tests would see the change. The
    // checks above are EXPECTs, which means a failed one still reaches this restore.
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace bs
