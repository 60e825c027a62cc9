#pragma once
#include "engine/core/Behaviour.h"

namespace bs {

class Camera;
class Renderer;

// Something drawn on the stage by code: a behaviour on a node under the stage camera, asked
// to draw itself every frame (while active and enabled) in sorting order, lowest first, then in
// tree order. Draw uses camera.WorldToScreen for positions and the renderer's immediate calls
// (canvas pixels) for shapes, e.g. a figure built from rounded limbs.
class StageDrawable : public Behaviour {
public:
    int sortingOrder = 0;
    virtual void Draw(Renderer& renderer, const Camera& camera) = 0;
};

}  // namespace bs
