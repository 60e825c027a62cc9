#pragma once
#include "engine/core/Math.h"
#include "engine/ui/RectLayout.h"

namespace bs {

// The 1920x1080 reference canvas scaled uniformly into an output of any size and centred;
// the rest of the output (the bars) shows the background.
struct RendererView {
    static constexpr float kCanvasWidth = 1920;
    static constexpr float kCanvasHeight = 1080;

    int outputWidth = 1920;
    int outputHeight = 1080;
    float scale = 1;    // output pixels per canvas pixel
    Vec2 offset{0, 0};  // output position of the canvas's top-left corner

    static RendererView Fit(int outputWidth, int outputHeight);

    Vec2 CanvasToOutput(Vec2 canvas) const {
        return {offset.x + canvas.x * scale, offset.y + canvas.y * scale};
    }
    Vec2 OutputToCanvas(Vec2 output) const {
        return {(output.x - offset.x) / scale, (output.y - offset.y) / scale};
    }
    // Whether an output point falls on the canvas rather than on a bar.
    bool OnCanvas(Vec2 output) const;
    Affine2 CanvasTransform() const { return {scale, 0, 0, scale, offset.x, offset.y}; }
};

}  // namespace bs
