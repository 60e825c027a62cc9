#pragma once
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "config/SettingsTable.h"
#include "engine/core/Settings.h"

namespace bs {

class InputSystem;

// The game's settings, beside the engine's (Settings): the match --scene GameS starts, the
// match's key actions, the match bot, the local adverts, the services and the addresses the menu
// opens. Declared once more in the table in GameSettings.cpp (TOML key, flag, help, range); they
// are read from the same settings file and command line as the engine's, and --help lists both.
struct GameSettings {
    // The match that `--scene GameS` starts: track and dancer by their catalog index.
    int track = 0;
    int dancer = 0;

    // The match's buttons (SDL key names).
    std::vector<std::string> keyLeft{"Left", "A"};
    std::vector<std::string> keyUp{"Up", "W"};
    std::vector<std::string> keyRight{"Right", "D"};
    std::vector<std::string> keyDown{"Down", "S"};
    std::vector<std::string> keyBeat{"Space"};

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
    std::string roomsUrl;                        // udp://host:port; empty: the embedded one
    std::string roomsAppId = "beatstage-rooms";  // the room service's application id
    float roomsStateRate = 10;                   // state messages a second a networked object sends
    float roomsTimeoutSeconds = 5;               // a silent link counts as cut after this long

    // Addresses the menu opens in the system browser or store: the studio's page, the post the
    // vote leads to, and the store pages of the two games the exit dialog promotes. Empty: none.
    std::string studioPageUrl;
    std::string votePostUrl;
    std::string promotedGame1Url;
    std::string promotedGame2Url;

    // A key action of the match and where its keys are kept.
    struct KeyAction {
        const char* action;
        std::vector<std::string> GameSettings::*keys;
    };
    // left, up, right, down, beat: the order the settings panel lists them.
    static const std::array<KeyAction, 5>& KeyActions();
    // Binds each of the match's actions to its keys.
    void BindKeys(InputSystem& input) const;

    // Reads the settings file and the process's arguments into both the engine's settings and
    // these, as Settings::Load does for the engine's alone (the same messages, --help listing
    // both); neither is changed when it fails.
    static bool Load(int argc, char** argv, Settings& engine, GameSettings& game, std::string& error,
                     bool& exitNow);
    static bool Load(const std::filesystem::path& tomlPath, const std::vector<std::string>& args,
                     Settings& engine, GameSettings& game, std::string& error, bool& exitNow,
                     std::string* helpText = nullptr);
    // The rules beyond each value's range (the room service's address).
    static bool Validate(const GameSettings& settings, std::string& error);

    // The table of every game setting.
    static const config::Table<GameSettings>& Table();
};

}  // namespace bs
