#include "match/ComboS.h"

#include <string>

#include "engine/anim/Tween.h"
#include "engine/core/Node.h"
#include "engine/ui/Text.h"

namespace bs {

void ComboS::DisplayT(int val) {
    if (rectT) rectT->SetActive(true);
    const std::string shown = std::to_string(val);
    for (Text* t : comboT)
        if (t) t->text = shown;
    // A new combo within the last one's animation starts both moves over; a leftover tween
    // would otherwise pull the number back up during the new one's delay.
    if (comboRect) {
        KillTweensOf(comboRect);
        comboRect->anchoredPosition = {0, slideFromY};
        TweenAnchoredY(comboRect, slideToY, slideSeconds);
    }
    if (comboRectVal) {
        KillTweensOf(comboRectVal);
        comboRectVal->scale = {popFrom, popFrom, popFrom};
        TweenScale(comboRectVal, 1, popSeconds).SetDelay(popDelay).SetEase(Ease::OutBack);
    }
}

void ComboS::HideT() {
    if (rectT) rectT->SetActive(false);
}

}  // namespace bs
