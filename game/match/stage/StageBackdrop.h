#pragma once
#include "engine/core/Math.h"
#include "engine/render/RenderCache.h"
#include "engine/render/StageDrawable.h"
#include "match/stage/StageBeat.h"

namespace bs {

// The back of the stage: a neon arch rising from the floor behind the dancer, which flares on
// the beat, and two towers of light bars either side that bounce like a level meter.
class StageBackdrop : public StageDrawable {
public:
    StageBeat beat;
    float depth = 9;          // world z of the back wall
    float archRadius = 4.2f;  // world units
    int barsPerTower = 9;
    float towerGap = 2.6f;  // world units from the arch to each tower
    Color arch = Color::Hex(0xFF3CAC);
    Color archInner = Color::Hex(0x2BD2FF);
    Color bars = Color::Hex(0x9B6BFF);

    // The arch's rings are drawn once into two caches, their look at rest and what the kick
    // adds, and copied each frame with the kick as the second's strength; off, they are drawn
    // shape by shape.
    bool cacheArch = true;

    void Draw(Renderer& renderer, const Camera& camera) override;

    // How many bars of a tower are lit (0..barsPerTower) at a beat count; towers 0 and 1
    // bounce against each other.
    int LitBars(int tower, double beats) const;

    // How many times the rings' caches were drawn (at rest, the kick's share).
    long ArchRedraws() const { return restArch.Redraws() + kickArch.Redraws(); }

private:
    // The arch's rings at a kick; kickShare draws only what a full kick adds to them at rest.
    void DrawRings(Renderer& renderer, Vec2 centre, float radius, float kick, bool kickShare) const;

    RenderCache restArch, kickArch;
};

}  // namespace bs
