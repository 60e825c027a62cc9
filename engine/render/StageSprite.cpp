#include "engine/render/StageSprite.h"

#include "engine/core/Node.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace bs {

void StageSprite::Draw(Renderer& renderer, const Camera& camera) {
    if (!node || color.a <= 0) return;
    const float w = node->size.x, h = node->size.y;
    if (w <= 0 || h <= 0) return;
    Vec2 c[4];
    camera.StageCorners(*node, c);
    // The stage rectangle in world units, mapped onto its drawn corners (a parallelogram: the
    // whole rectangle lies at one depth).
    const Vec2 ex = (c[1] - c[0]) * (1.0f / w), ey = (c[3] - c[0]) * (1.0f / h);
    renderer.SetTransform({ex.x, ex.y, ey.x, ey.y, c[0].x, c[0].y});
    const Rect r{0, 0, w, h};
    if (picture && !picture->Empty()) {
        renderer.DrawPicture(*picture, r, color, additive);
    } else if (shape == Shape::Ellipse) {
        renderer.FillEllipse({w * 0.5f, h * 0.5f}, {w * 0.5f, h * 0.5f}, color);
    } else if (shape == Shape::RoundedRectangle) {
        renderer.FillRoundedRect(r, cornerRadius, color, color);
    } else {
        renderer.FillRect(r, color);
    }
    renderer.ResetTransform();
}

}  // namespace bs
