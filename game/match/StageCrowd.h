#pragma once
#include "match/StageBeat.h"
#include "platform/Math.h"
#include "platform/StageDrawable.h"

namespace bs {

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
};

}  // namespace bs
