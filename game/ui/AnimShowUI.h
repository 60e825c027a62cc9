#pragma once
#include "engine/anim/Tween.h"
#include "engine/core/Behaviour.h"

namespace bs {

class CanvasGroup;

// Pop-in of a panel, each time it is shown: the group fades in from transparent while the
// element grows from a fifth of its size with a little overshoot.
class AnimShowUI : public Behaviour {
public:
    CanvasGroup* cg = nullptr;  // the group whose opacity is faded
    Node* rect = nullptr;       // the element that is scaled
    float duration = 0.25f;     // seconds

protected:
    void OnEnable() override;
    void Start() override;

private:
    void PlayShow();

    Tween fade;
    Tween pop;
    bool showPending = false;
};

}  // namespace bs
