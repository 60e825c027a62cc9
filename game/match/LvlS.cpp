#include "match/LvlS.h"

#include "engine/anim/Tween.h"
#include "engine/core/Node.h"
#include "engine/ui/Text.h"

namespace bs {

void LvlS::SetLvlT(int val) {
    const std::string shown = LevelText(val);
    for (Text* t : lvlT)
        if (t) t->text = shown;
    // From 1, so that a level change during the last squeeze still ends at full size.
    if (rect) TweenScale(rect, pulseScale, pulseSeconds).From(Vec3::One()).SetLoops(2, LoopType::Yoyo);
}

}  // namespace bs
