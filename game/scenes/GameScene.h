#pragma once
#include <array>
#include <string>
#include <vector>

namespace bs {

class Engine;
struct GameSettings;
struct Settings;

// The match scene "GameS": every node of the match, the behaviours on them and the references
// between them, laid out on the 1920x1080 canvas. The HUD (top panel, judgement, combo, arrow
// row, beat bar, the two game panels, ready/go), the stage (lit floor, spotlights, crowd, the
// dancer's spot and the camera's framing group), the result panel, the continue dialog and the
// pre-match screen's slot.
class GameScene {
public:
    static constexpr const char* name = "GameS";

    // What the scene takes from the settings (filled by ApplySettings; the defaults otherwise).
    struct Options {
        float inputOffsetMs = 0;
        // Key names shown on the buttons, by action: left, up, right, down, beat.
        std::array<std::vector<std::string>, 5> keys{
            {{"Left", "A"}, {"Up", "W"}, {"Right", "D"}, {"Down", "S"}, {"Space"}}};
    };
    static Options& Config();

    // Takes the input offset and the key names from the settings, and, when the game starts in
    // this scene, the match it plays (SetMatch with --track and --dancer).
    static void ApplySettings(const Settings& settings, const GameSettings& game);
    // The match to play: track and dancer by catalog index. Sets songID, songName and
    // difficulty (from the track's catalog entry) and charaID of the global state.
    static void SetMatch(int track, int dancer);
    // Whether --track and --dancer name a track and a dancer of the loaded catalogs; false with
    // the same kind of message as any other setting out of range ("run.track (--track) must be
    // between 0 and 5, not 99").
    static bool CheckMatch(const GameSettings& game, std::string& error);

    static void Register(Engine& engine);
    static void Build(Engine& engine);

    // "← A" for {"Left", "A"}: the key names as the buttons show them.
    static std::string KeyHint(const std::vector<std::string>& keyNames);
};

}  // namespace bs
