#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/StageDrawable.h"
#include "match/stage/StageBeat.h"

namespace bs {

// The dance floor: a grid of glowing tiles on the ground plane (y = 0), seen in the camera's
// perspective. On every beat a ring of light runs out from the centre tile, and the two tile
// colours trade places every bar. A violet haze sits on the horizon and a pool of light under
// the dancer.
class StageFloor : public StageDrawable {
public:
    StageBeat beat;
    int columns = 15;       // across (x)
    int rows = 18;          // into the distance (z)
    float tileSize = 1.1f;  // world units
    float nearZ = -7.5f;    // the row nearest the viewer
    float gap = 0.06f;      // fraction of a tile left dark between tiles
    Color base = Color::Hex(0x1E1245);
    Color lightA = Color::Hex(0xFF3CAC);  // magenta
    Color lightB = Color::Hex(0x2BD2FF);  // cyan
    Color haze = Color::Hex(0x9B6BFF);

    void Draw(Renderer& renderer, const Camera& camera) override;

    // How lit tile (column offset dx, row offset dz from the centre tile) is at a beat phase:
    // 0 dark .. 1 fully lit.
    static float RingLight(float dx, float dz, double phase);

private:
    std::vector<Vec2> quad;
};

}  // namespace bs
