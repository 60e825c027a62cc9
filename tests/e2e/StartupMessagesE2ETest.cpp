#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tests/support/CommandOutput.h"

namespace {

// A home of this test process's own: ctest runs the cases of this file at once, and a settings
// file one case writes must not reach another's game.
std::filesystem::path Home() {
    return std::filesystem::temp_directory_path() / ("bs-startup-messages-" + std::to_string(::getpid()));
}

struct RemoveHome : ::testing::Environment {
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(Home(), ec);
    }
};
const auto* const removeHome = ::testing::AddGlobalTestEnvironment(new RemoveHome);

// Runs the game with the arguments and the environment given; its stdout and stderr together,
// and its exit status.
std::string RunGame(const std::string& env, const std::string& args, int& status) {
    const auto home = Home();
    std::filesystem::create_directories(home);
    const std::string command = "cd " + home.string() + " && XDG_DATA_HOME=" + home.string() +
                                "/data XDG_STATE_HOME=" + home.string() +
                                "/state XDG_CONFIG_HOME=" + home.string() +
                                "/config XDG_RUNTIME_DIR=" + home.string() + "/run " + env + " timeout 120 " +
                                BS_GAME_EXE + " " + args + " 2>&1";
    return bs::test::CommandOutput(command, nullptr, &status);
}

// A track or dancer the catalog does not have is refused, whichever side of it the number lies.
TEST(StartupMessages, ATrackOrDancerOutsideTheCatalogIsRefusedTheSameWay) {
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"--track -1", "run.track (--track) must be between 0 and "},
        {"--track 99", "run.track (--track) must be between 0 and "},
        {"--dancer 99", "run.dancer (--dancer) must be between 0 and "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        int status = 0;
        const std::string out = RunGame("", std::string("--headless --scene GameS ") + c.args, status);
        EXPECT_EQ(status, 2) << out;
        EXPECT_NE(out.find(std::string("beatstage: ") + c.message), std::string::npos) << out;
        EXPECT_EQ(out.find("falls back"), std::string::npos);
        EXPECT_EQ(out.find("plays track 0"), std::string::npos) << out;
    }
}

// With no sound device the player reads the game's own line, not the sound library's lookups.
TEST(StartupMessages, WithoutASoundDeviceOnlyTheGamesOwnLineIsShown) {
    int status = 0;
    const std::string shot = (Home() / "shot.png").string();
    // A window is needed for the sound device to be tried at all; the offscreen video's GL driver
    // is unloaded at exit with its caches, which a leak check of the sanitizer build cannot tell
    // from ours (its frames have no module left), so this run does not check leaks.
    const std::string out = RunGame(
        "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=alsa "
        "AUDIODEV=nonexistent-card",
        "--scene GameS --screenshot " + shot + " --at 0.1", status);
    EXPECT_EQ(status, 0) << out;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) EXPECT_NE(line.rfind("ALSA lib", 0), 0u) << line;
    // Either a device opened, or the game says plainly that it plays silently.
    const bool silent = out.find("playing silently") != std::string::npos;
    const bool device = out.find("Audio: alsa device") != std::string::npos;
    EXPECT_TRUE(silent || device) << out;
}

// A value the settings file gets wrong costs only that value: the game starts, says so in its
// popup (the file, the line, the value) and in the log; the same value as a flag still stops it.
TEST(StartupMessages, ABadValueInTheSettingsFileStartsTheGameWithANotice) {
    const auto home = Home();
    const auto file = home / "config" / "beatstage" / "settings.toml";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "[audio]\nmusic_volume = 7\neffects_volume = 0.5\n";
    const auto script = home / "notice.txt";
    std::ofstream(script) << "wait-for InfoS/Frame 30\nprint InfoS/Frame/Message\nquit\n";
    int status = 0;
    const std::string out = RunGame("", "--headless --script " + script.string(), status);
    std::filesystem::remove(file);
    EXPECT_EQ(status, 0) << out;
    const std::string line = "line 2: audio.music_volume = 7 must be between 0 and 1; it stays 1.0";
    EXPECT_NE(out.find("WARN settings file " + file.string() + ", " + line), std::string::npos) << out;
    const size_t popup =
        out.find(R"({"node":"InfoS/Frame/Message","text":"Some settings in )" + file.string());
    ASSERT_NE(popup, std::string::npos) << out;
    EXPECT_NE(out.find(line, popup), std::string::npos) << out;

    status = 0;
    const std::string refused = RunGame("", "--headless --music-volume 7", status);
    EXPECT_EQ(status, 2) << refused;
    EXPECT_EQ(refused, "beatstage: audio.music_volume (--music-volume) must be between 0 and 1, not 7\n");
}

// A data folder the game cannot write in: the popup names it and why, and a guest still signs in
// and reaches the menu (on a store that lasts this run).
TEST(StartupMessages, AnUnwritableDataFolderIsNamedAndAGuestPlaysOn) {
    const auto home = Home();
    std::filesystem::create_directories(home);
    const auto blocked = home / "data-is-a-file";
    std::ofstream(blocked) << "x";
    const auto script = home / "guest.txt";
    std::ofstream(script) << "wait-for InfoS/Frame 30\nprint InfoS/Frame/Message\npress InfoS/Frame/OkBtn\n"
                             "press Canvas/LoginCard/CustomIdBtn\nwait-for Canvas/MenuS 60\nquit\n";
    int status = 0;
    const std::string out = RunGame("XDG_DATA_HOME=" + blocked.string(),
                                    "--headless --pace 1 --script " + script.string(), status);
    std::filesystem::remove(blocked);
    EXPECT_EQ(status, 0) << out;
    const std::string folder = (blocked / "beatstage").string();
    EXPECT_NE(out.find("ERROR cannot write in the data folder " + folder + ": Not a directory"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("the game cannot save in its data folder " + folder + " (Not a directory)"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("success login with custom id"), std::string::npos) << out;
    EXPECT_EQ(out.find("Failed to Initialize"), std::string::npos) << out;
}

}  // namespace
