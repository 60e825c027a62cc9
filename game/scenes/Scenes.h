#pragma once

namespace bs {

class Engine;

// Registers every scene the game loads by name ("GameS", later "LoginS" and "MenuS").
class Scenes {
public:
    static void RegisterAll(Engine& engine);
    // Points the match's failure texts at the info popup and its scene changes at the scene
    // loader (the match library sits below the start-up screens and cannot call them itself).
    static void ConnectMatch();
};

}  // namespace bs
