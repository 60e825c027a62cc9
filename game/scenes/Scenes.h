#pragma once

namespace bs {

class Engine;

// Registers every scene the game loads by name ("GameS", later "LoginS" and "MenuS").
class Scenes {
public:
    static void RegisterAll(Engine& engine);
};

}  // namespace bs
