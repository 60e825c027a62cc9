#pragma once
#include "engine/core/Behaviour.h"

namespace bs {

class Engine;
class Node;

// The studio-logo screen: its animation ends by asking the scene loader for the login scene.
class BrovaneS : public Behaviour {
public:
    // Short enough that the login screen is up within a second and a half of the start.
    static constexpr float animSeconds = 1.0f;

    // Called by the logo animation when it ends.
    void kelarAnimBrovane();

    // The logo screen under parent: the logo pops in, glows and fades, then hands over.
    static BrovaneS* BuildScreen(Engine& engine, Node* parent);
};

}  // namespace bs
