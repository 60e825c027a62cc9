#include "match/ValueS.h"

#include "engine/anim/Tween.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/Image.h"

namespace bs {

void ValueS::DisplayT(int id) {
    if (!rectT) return;
    rectT->SetActive(true);
    rectT->scale = {popFrom, popFrom, popFrom};
    if (valImg) {
        if (id >= 0 && static_cast<size_t>(id) < sprites.size())
            valImg->picture = sprites[static_cast<size_t>(id)];
        else
            Log::Warn("ValueS: no judgement picture {}", id);
    }
    // The label of the judgement before is cut short: its end must not hide this one.
    KillTweensOf(rectT);
    TweenScale(rectT, 1, popSeconds).SetEase(Ease::OutBack).OnComplete([this] { FinishAnim(); });
}

void ValueS::FinishAnim() {
    if (rectT) rectT->SetActive(false);
}

}  // namespace bs
