#pragma once
#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace bs {

// Something the renderer draws in the node's interface rectangle. The colour is a tint
// multiplied into the picture or text; its alpha is further multiplied by the opacity of
// every CanvasGroup above the node (see RectLayout::EffectiveAlpha).
class Graphic : public Behaviour {
public:
    Color color{1, 1, 1, 1};
    // Whether a press on this element counts as "on" it. Buttons use their own rectangle;
    // a graphic that is not a raycast target never stops a press meant for something else.
    bool raycastTarget = true;
};

}  // namespace bs
