#include "engine/render/RendererView.h"

#include <algorithm>

namespace bs {

RendererView RendererView::Fit(int outputWidth, int outputHeight) {
    RendererView v;
    v.outputWidth = std::max(1, outputWidth);
    v.outputHeight = std::max(1, outputHeight);
    v.scale = std::min(static_cast<float>(v.outputWidth) / kCanvasWidth,
                       static_cast<float>(v.outputHeight) / kCanvasHeight);
    v.offset = {(static_cast<float>(v.outputWidth) - kCanvasWidth * v.scale) * 0.5f,
                (static_cast<float>(v.outputHeight) - kCanvasHeight * v.scale) * 0.5f};
    return v;
}

bool RendererView::OnCanvas(Vec2 output) const {
    const Vec2 c = OutputToCanvas(output);
    // A thousandth of a canvas pixel forgives the rounding of the division at the edges.
    constexpr float e = 1e-3f;
    return c.x >= -e && c.y >= -e && c.x < kCanvasWidth - e && c.y < kCanvasHeight - e;
}

}  // namespace bs
