#pragma once
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Texture.h"
#include "engine/render/StageDrawable.h"
#include "match/stage/StageBeat.h"

namespace bs {

// Coloured light cones hanging over the stage. Each swings slowly to and fro over two bars,
// brightening on every beat, and leaves a pool of its colour where it meets the floor.
class StageSpotlights : public StageDrawable {
public:
    struct Light {
        Vec3 rig;  // where the lamp hangs, world units
        Vec3 aim;  // the floor point it points at when at rest
        Color color;
        float swayDegrees = 14;  // swing either side of rest
        float phase = 0;         // fraction of a swing, so the lamps do not move as one
    };

    StageBeat beat;
    std::shared_ptr<Texture> cone;  // a white cone, apex at the top centre
    std::vector<Light> lights;
    float coneWidth = 2.4f;   // world units across the far end, at the aim's depth
    float beatsPerSwing = 8;  // two bars

    void Draw(Renderer& renderer, const Camera& camera) override;

    // The lamp's turn from rest, degrees, at a beat count.
    float SwayAt(const Light& light, double beats) const;
};

}  // namespace bs
