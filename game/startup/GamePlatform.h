#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bs {

class App;
class Engine;
struct GameSettings;

// What differs between the desktop game and the browser game once the settings are read: where
// the services are, how the player signs in with the social network, whether two-player matches
// can connect, which fonts stand in for missing glyphs, and who drives the frames.
class GamePlatform {
public:
    GamePlatform();
    ~GamePlatform();
    GamePlatform(const GamePlatform&) = delete;
    GamePlatform& operator=(const GamePlatform&) = delete;

    // Whether the game can end its own process (a page cannot close itself).
    bool CanQuit() const;
    // Where the log is kept besides the console; empty: the console only.
    std::filesystem::path LogFile() const;
    // Fonts for names in other scripts, where ours have no glyph.
    std::vector<std::string> FallbackFonts() const;
    // Fills the services' addresses (and the menu's links) that the settings leave empty; what
    // the player must be told about them is added to notices.
    void FindServices(GameSettings& game, std::vector<std::string>& notices);
    // The social login and the room service as this platform has them.
    void AddSystems(Engine& engine, const GameSettings& game);
    // Plays frames until the game quits; the exit status.
    int Run(App& app, Engine& engine);

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};

}  // namespace bs
