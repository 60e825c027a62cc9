#pragma once
#include <memory>

#include "engine/core/Math.h"
#include "engine/render/StageDrawable.h"
#include "match/stage/StageBeat.h"

namespace bs {

class Texture;

// A faint crowd in front of the stage: heads and shoulders along the bottom of the screen,
// bobbing on the beat, some with an arm in the air. Drawn in canvas pixels, since the crowd
// stands between the viewer and the camera's stage.
class StageCrowd : public StageDrawable {
public:
    StageBeat beat;
    int people = 26;
    float baseY = 1096;  // canvas y of the shoulders' bottom
    float height = 104;  // canvas pixels from the shoulders' bottom to the tallest head
    Color color = Color::Hex(0x1A0E3C);
    Color rim = Color::Hex(0x9B6BFF, 0.25f);  // the light the stage throws on their edges

    void Draw(Renderer& renderer, const Camera& camera) override;

    // How far person i is lifted (canvas pixels) at a beat count: a bounce on the beat, half the
    // crowd on the off-beat.
    float BobAt(int i, double beats) const;

    // One person's head and shoulders (white, soft edged) at the largest scale, drawn tinted for
    // each person and its rim: a few quads a frame instead of thousands of triangles. Its
    // anchor, the shoulders' bottom at the centre, sits at (width / 2, Anchor()).
    const Texture& Silhouette();
    float SilhouetteAnchorY() const { return anchorY; }

    static constexpr float maxScale = 1.15f;

private:
    std::shared_ptr<Texture> silhouette;
    float silhouetteHeight = 0;  // the height it was made for
    float anchorY = 0;
};

}  // namespace bs
