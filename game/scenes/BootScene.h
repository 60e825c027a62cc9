#pragma once
#include <string>

namespace bs {

class AudioSystem;
class Engine;

// The first scene: the long-lived objects every later scene relies on (global state, the two
// catalogs, the track and sound players, the scene loader and the info popup) and the studio
// logo, which hands over to the login scene, with the menu music playing.
class BootScene {
public:
    static constexpr const char* name = "Boot";

    // Builds the scene. False, with the reason in error (already logged), when content the game
    // cannot run without is missing or malformed.
    static bool Build(Engine& engine, AudioSystem& audio, std::string& error);
};

}  // namespace bs
