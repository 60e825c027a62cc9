#pragma once
#include "engine/anim/Tween.h"
#include "engine/core/Behaviour.h"

namespace bs {

// An endless pulse for an element that wants attention (1 -> 1.2 -> 1 -> ...).
class AnimScale : public Behaviour {
public:
    Node* rect = nullptr;  // the element that pulses

    void PlayAnim();
    // Ends the pulse with the element at its normal size.
    void StopAnim();

private:
    Tween pulse;
};

}  // namespace bs
