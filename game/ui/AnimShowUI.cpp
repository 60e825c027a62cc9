#include "ui/AnimShowUI.h"

#include "engine/core/Node.h"
#include "engine/ui/CanvasGroup.h"

namespace bs {

void AnimShowUI::OnEnable() {
    // A panel that is active when it is built is enabled before the scene has set its
    // references; its first pop-in then waits for Start.
    if (!cg && !rect) {
        showPending = true;
        return;
    }
    PlayShow();
}

void AnimShowUI::Start() {
    if (showPending) PlayShow();
}

void AnimShowUI::PlayShow() {
    showPending = false;
    // A show while the last pop-in still runs starts over rather than fighting it.
    fade.Kill();
    pop.Kill();
    if (cg) {
        cg->alpha = 0;
        fade = TweenFade(cg, 1, duration);
    }
    if (rect) {
        rect->scale = {0.2f, 0.2f, 0.2f};
        pop = TweenScale(rect, 1, duration).SetEase(Ease::OutBack);
    }
}

}  // namespace bs
