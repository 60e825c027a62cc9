#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bs {

class SettingsTable;

// Everything a player or a test can configure, as plain fields with their defaults. Each field
// is declared once more in the table in Settings.cpp (TOML key, command-line flag, help), which
// is where every setting is documented. Adding a setting: a field here, a line in the table.
//
// Values come from the defaults, then settings.toml in the config directory, then the
// command line, each overriding the one before.
struct Settings {
    // Window and frame loop.
    int windowWidth = 1280;
    int windowHeight = 720;
    bool fullscreen = false;
    bool headless = false;
    float pace = 0;  // headless: game seconds a wall-clock second; 0 runs as fast as the machine
    int fps = 60;

    // One screenshot of the frame at screenshotAt seconds (0: not set), then exit.
    std::string screenshot;
    double screenshotAt = 0;

    // Content and start-up. Load fills contentDir with Paths::DefaultContentDir() unless set.
    std::string contentDir;
    std::string scene;
    std::optional<int64_t> seed;  // not set: a fresh seed each run
    // The match that `--scene GameS` starts: track and dancer by their catalog index.
    int track = 0;
    int dancer = 0;
    // A file of player's steps (UiScript) run from the first frame: tests and screenshots.
    std::string script;

    // Audio.
    float musicVolume = 1.0f;
    float effectsVolume = 1.0f;

    // Input: the latency correction and the key bindings (SDL key names).
    int inputOffsetMs = 0;
    // How a window times input events: "device" (the window system's time of a press where it
    // gives one, else the moment the event arrives, looked for about every millisecond), "pump"
    // (the arrival only), "frame" (once a frame, as SDL stamps them; for comparison).
    std::string eventTiming = "device";
    std::vector<std::string> keyLeft{"Left", "A"};
    std::vector<std::string> keyUp{"Up", "W"};
    std::vector<std::string> keyRight{"Right", "D"};
    std::vector<std::string> keyDown{"Down", "S"};
    std::vector<std::string> keyBeat{"Space"};
    std::vector<std::string> keyBack{"Escape"};
    std::vector<std::string> keyFullscreen{"F11"};

    // The settings file Load read, or would have read (the one changes are written back to).
    std::string settingsFile;

    // The engine log.
    std::string logLevel = "info";

    // The match bot: plays the match scene by itself and prints one JSON line of the result.
    bool autoplay = false;
    float skill = 1.0f;  // 0 misses often, 1 is near perfect

    // The local advert provider: how long each kind runs, and whether a rewarded video is ready.
    float advertInterstitialSeconds = 3.0f;
    float advertVideoSeconds = 6.0f;
    float advertRewardedSeconds = 5.0f;
    bool advertRewardedReady = true;

    // The services. With no backend address the game runs the backend and social-dev inside
    // its own process on free loopback ports (development mode, the store in the data dir).
    std::string backendUrl;
    std::string backendTitleId = "beatstage";
    std::string customId;        // the custom-id login's identifier; empty: one made per installation
    std::string socialGraphUrl;  // the social network's graph endpoint; empty: the embedded social-dev
    std::string socialAppId = "beatstage-dev-app";
    std::string socialToken;     // sign in with this access token instead of the browser (tests, headless)
    int socialRedirectPort = 0;  // loopback port the login dialog redirects to (0: any free port)
    float socialLoginTimeoutSeconds = 300;

    // The room service of two-player matches.
    std::string roomsUrl;           // udp://host:port; empty: the embedded one
    std::string roomsAppId = "beatstage-rooms";  // the room service's application id
    float roomsStateRate = 10;      // state messages a second a networked object sends
    float roomsTimeoutSeconds = 5;  // a silent link counts as cut after this long

    // Addresses the menu opens in the system browser or store: the studio's page, the post the
    // vote leads to, and the store pages of the two games the exit dialog promotes. Empty: none.
    std::string studioPageUrl;
    std::string votePostUrl;
    std::string promotedGame1Url;
    std::string promotedGame2Url;

    // Reads FileInConfigDir() and the process's arguments. On --help the help goes to stdout and
    // exitNow is set. False with a message (naming the file and line for a bad settings file,
    // the flag for a bad argument) when something cannot be used; out is then left unchanged.
    static bool Load(int argc, char** argv, Settings& out, std::string& error, bool& exitNow);
    // The same with a given settings file and arguments (without the program name); the help
    // goes to helpText when it is given, to stdout otherwise. A missing settings file is fine.
    static bool Load(const std::filesystem::path& tomlPath, const std::vector<std::string>& args,
                     Settings& out, std::string& error, bool& exitNow, std::string* helpText = nullptr);
    // The rules the values must keep (ranges, known key names, --at with --screenshot).
    static bool Validate(const Settings& settings, std::string& error);

    // settings.toml in the user's config directory.
    static std::filesystem::path FileInConfigDir();
    // The table of every setting, in the order --help lists them.
    static const SettingsTable& Table();
};

}  // namespace bs
