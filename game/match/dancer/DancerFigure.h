#pragma once
#include <vector>

#include "engine/render/StageDrawable.h"
#include "engine/ui/RectLayout.h"
#include "match/dancer/DancerLook.h"
#include "match/dancer/DancerPose.h"
#include "match/dancer/DancerSkeleton.h"

namespace bs {

class Animator;
class DancerTempo;

// A dancer drawn from rounded shapes on the stage: legs, hips, torso, arms, head with hair,
// face and accessory, each with a dark outline, in the colours of its look. The pose comes from
// the channel nodes under its own node (DancerPose), which its animator writes; the beat
// groove comes from the tempo on the same node. The node's position is the point on the floor
// between the feet.
class DancerFigure : public StageDrawable {
public:
    DancerLook look;
    float outlineWidth = 0.02f;  // stage units: about 3.5 canvas pixels at the usual framing
    bool shadow = true;          // the soft spot on the floor under the feet
    // A ring on the floor around the feet, so that two dancers of the same look are told apart
    // (the opponent's carries one); fully transparent: none.
    Color mark{0, 0, 0, 0};

    // The mouth and eyes follow the animator's state: a gasp while stumbling, a grin on a win,
    // a frown on a loss.
    enum class Mood { Happy, Gasp, Grin, Sad };
    Mood CurrentMood() const;

    // The body as last drawn (or as it would be drawn now), in the figure's own frame.
    DancerSkeleton Solve() const;

    void Draw(Renderer& renderer, const Camera& camera) override;

    // Draws the figure with its own frame mapped to the canvas by toCanvas (for previews and
    // tests: no camera needed).
    void DrawWith(Renderer& renderer, const Affine2& toCanvas);

protected:
    void Awake() override;

private:
    double Beats() const;

    DancerPose::Nodes channels{};
    bool bound = false;
    const Animator* animator = nullptr;
    const DancerTempo* tempo = nullptr;
    std::vector<Vec2> scratch, clipA, clipB, inset, body, shape;
};

}  // namespace bs
