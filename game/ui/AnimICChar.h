#pragma once
#include "engine/core/Behaviour.h"

namespace bs {

class Animator;

// The mood of a character icon: happy for any id but 0, sad for 0.
class AnimICChar : public Behaviour {
public:
    Animator* anim = nullptr;  // the icon's animation controller

    void PlayAnim(int id);
};

}  // namespace bs
