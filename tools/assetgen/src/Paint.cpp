/*
 * Builds gradients as closures that turn a pixel position into a blend factor clamped to 0..1, so
 * points beyond either end keep that end's colour.
 */
#include "Paint.h"

#include <algorithm>
#include <cmath>

namespace bs {

Paint Paint::Linear(float x0, float y0, const Color& c0, float x1, float y1, const Color& c1) {
    const float dx = x1 - x0, dy = y1 - y0;
    // Keeps the division finite when both end points coincide.
    const float len2 = std::max(dx * dx + dy * dy, 1e-6f);
    return Paint([=](float x, float y) {
        const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0f, 1.0f);
        return c0.Mix(c1, t);
    });
}

Paint Paint::Radial(float cx, float cy, float radius, const Color& inner, const Color& outer) {
    return Paint([=](float x, float y) {
        const float t = std::clamp(std::hypot(x - cx, y - cy) / radius, 0.0f, 1.0f);
        return inner.Mix(outer, t);
    });
}

}  // namespace bs
