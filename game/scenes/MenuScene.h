#pragma once
#include <string>

#include "engine/core/Settings.h"
#include "profile/GameSettings.h"

namespace bs {

class Engine;
struct Settings;

// The menu scene "MenuS": the stage with the chosen dancer, the main menu (profile, coins, song,
// level, the main buttons) and every panel and dialog it opens, as glass screens on the
// 1920x1080 canvas. Panels start hidden; the controller MenuM shows them.
class MenuScene {
public:
    static constexpr const char* name = "MenuS";
    // Object templates of the track rows and the dancer cells.
    static constexpr const char* trackRowTemplate = "Menu/TrackRow";
    static constexpr const char* charaCellTemplate = "Menu/CharaCell";

    // The addresses the menu opens (settings); empty opens nothing.
    struct Options {
        std::string studioPageUrl;
        std::string votePostUrl;
        std::string promotedGame1Url;
        std::string promotedGame2Url;
        std::string roomsAppId = "beatstage-rooms";  // the room service the PvP panel asks a token for
        // What the settings panel shows and changes (the engine's and the game's), and the file
        // it writes them to.
        Settings settings;
        GameSettings game;
    };
    static Options& Config();
    // Takes the addresses and the settings the panel shows from the settings.
    static void ApplySettings(const Settings& settings, const GameSettings& game);
    // A change made in the settings panel, at once: volumes, window, input offset and keys.
    static void ApplyLive(const Settings& settings, const GameSettings& game);

    static void Register(Engine& engine);
    static void Build(Engine& engine);
};

}  // namespace bs
