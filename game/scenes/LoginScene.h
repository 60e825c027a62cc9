#pragma once

namespace bs {

class Engine;
struct GameSettings;

// The login scene "LoginS": the stage background, the game's logo and title, a glass card
// with the sign-in button (and the custom-id login under it), and the LoginS controller.
class LoginScene {
public:
    static constexpr const char* name = "LoginS";

    // The backend title id and the custom id for the controller.
    static void ApplySettings(const GameSettings& game);
    static void Register(Engine& engine);
    static void Build(Engine& engine);
};

}  // namespace bs
