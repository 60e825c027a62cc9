#pragma once
#include "engine/core/Behaviour.h"

namespace bs {

// Opacity and touch handling for a whole subtree.
//  alpha           multiplies the opacity of everything in the subtree (nested groups multiply).
//  blocksRaycasts  "takes all touches": while the group's node is active in the hierarchy and
//                  the behaviour enabled, a press anywhere on the screen cannot reach anything
//                  drawn before (below) the group; elements inside the group stay pressable
//                  (if interactable). Alpha does not matter: a transparent group still blocks.
//  interactable    false makes every Button and InputField in the subtree ignore presses.
class CanvasGroup : public Behaviour {
public:
    float alpha = 1;
    bool blocksRaycasts = false;
    bool interactable = true;
};

}  // namespace bs
