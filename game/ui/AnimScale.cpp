#include "ui/AnimScale.h"

#include "engine/core/Node.h"

namespace bs {

void AnimScale::PlayAnim() {
    if (!rect) return;
    // Playing twice keeps one pulse, not two fighting over the scale.
    pulse.Kill();
    pulse = TweenScale(rect, 1.2f, 0.5f).SetEase(Ease::OutBack).SetLoops(-1, LoopType::Yoyo);
}

void AnimScale::StopAnim() {
    if (!rect) return;
    KillTweensOf(rect);
    rect->scale = Vec3::One();
}

}  // namespace bs
