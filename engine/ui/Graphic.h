#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace bs {

// Something the renderer draws in the node's interface rectangle. The colour is a tint
// multiplied into the picture or text; its alpha is further multiplied by the opacity of
// every CanvasGroup above the node (see RectLayout::EffectiveAlpha).
class Graphic : public Behaviour {
public:
    Color color{1, 1, 1, 1};
    // A raycast target catches presses on its rectangle: a button drawn below it (one that is
    // not this node or one of its ancestors) cannot be pressed through it there. Off by default,
    // so labels and decorations never steal a press; buttons are hit by their own rectangle
    // whatever graphics they carry. A graphic whose effective opacity is 0 catches nothing.
    bool raycastTarget = false;
};

}  // namespace bs
