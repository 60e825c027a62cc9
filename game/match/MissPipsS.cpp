/*
 * Redraws the whole row from two numbers and remembers them, so the next call can flash just the
 * pips lost since.
 */
#include "match/MissPipsS.h"

#include <algorithm>

#include "engine/anim/Tween.h"
#include "engine/core/Node.h"
#include "engine/ui/Image.h"

namespace bs {

void MissPipsS::SetMisses(int newLeft, int newAllowed) {
    const int count = static_cast<int>(pips.size());
    newAllowed = std::clamp(newAllowed, 0, count);
    newLeft = std::clamp(newLeft, 0, newAllowed);
    // A changed allowance counts as full before this call. Going from 5 to 3 left of 5, indices 3
    // and 4 flash.
    const int before = allowed == newAllowed ? left : newAllowed;
    for (int i = 0; i < count; ++i) {
        Image* pip = pips[static_cast<size_t>(i)];
        if (!pip) continue;
        pip->node->SetActive(i < newAllowed);
        KillTweensOf(pip->node);
        // A jolt cut off midway would otherwise leave its scale behind.
        pip->node->scale = Vec3::One();
        if (i < newLeft) {
            pip->color = fullColor;
        } else if (i < before) {
            // Used just now: a white flash fading to empty, and a jolt.
            pip->color = flashColor;
            TweenColor(pip, emptyColor, flashSeconds);
            PunchScale(pip->node, {0.6f, 0.6f, 0.6f}, flashSeconds, 6);
        } else {
            pip->color = emptyColor;
        }
    }
    left = newLeft;
    allowed = newAllowed;
}

}  // namespace bs
