#pragma once
#include "engine/core/Behaviour.h"

namespace bs {

// Clips its node's subtree to the node's drawn rectangle: the renderer draws the children only
// inside it, and a press outside it cannot reach them. A list that holds more than it shows
// keeps its hidden rows from being drawn over, or pressed through, what lies around it.
class RectClip : public Behaviour {};

}  // namespace bs
