/*
 * Builds regions as signed-distance functions: each factory and operator returns a new Shape that
 * pairs a function of (x, y) with a box worked out separately. Operators copy their operands'
 * functions into the new one, so a result owns what it needs and the originals stay unchanged.
 * Sampling a combined shape calls down through the whole chain of operators. The box may be looser
 * than the region, and a change to a distance usually needs a matching change to its box.
 */
#include "Shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bs {

Bounds Bounds::Union(const Bounds& o) const {
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

Shape Shape::Circle(float cx, float cy, float r) {
    return Shape([=](float x, float y) { return std::hypot(x - cx, y - cy) - r; },
                 {cx - r, cy - r, cx + r, cy + r});
}

Shape Shape::Ellipse(float cx, float cy, float rx, float ry) {
    // Distance scaled by the gradient length: close to exact near the outline, which is
    // where anti-aliasing needs it.
    return Shape(
        [=](float x, float y) {
            const float px = (x - cx) / rx, py = (y - cy) / ry;
            const float k = std::hypot(px, py);
            const float gx = px / rx, gy = py / ry;
            const float g = std::hypot(gx, gy);
            // The gradient vanishes at the centre, where the division below would be 0 / 0, so the
            // depth there is given directly as the shorter radius.
            if (g < 1e-6f) return -std::min(rx, ry);
            // g / k is the gradient length of k. With rx 10, ry 5 and a point 12 right of the
            // centre, k is 1.2 and g is 0.12, giving 0.2 * 1.2 / 0.12 = 2 pixels.
            return (k - 1.0f) * k / g;
        },
        {cx - rx, cy - ry, cx + rx, cy + ry});
}

Shape Shape::RoundRect(float x, float y, float w, float h, float radius) {
    const float hx = w / 2, hy = h / 2, cx = x + hx, cy = y + hy;
    // Capped at half the shorter side, so a 10 by 6 box with radius 8 gets r = 3 and fully round
    // ends.
    const float r = std::min({radius, hx, hy});
    return Shape(
        [=](float px, float py) {
            const float qx = std::fabs(px - cx) - hx + r, qy = std::fabs(py - cy) - hy + r;
            const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
            return outside + std::min(std::max(qx, qy), 0.0f) - r;
        },
        {x, y, x + w, y + h});
}

Shape Shape::Capsule(float x0, float y0, float x1, float y1, float radius) {
    return Shape(
        [=](float x, float y) {
            const float dx = x1 - x0, dy = y1 - y0;
            // The floor keeps a zero-length segment from dividing by zero; t is then 0 and the
            // capsule becomes a circle.
            const float len2 = std::max(dx * dx + dy * dy, 1e-6f);
            const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0f, 1.0f);
            return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - radius;
        },
        Bounds{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)}.Grow(radius));
}

Shape Shape::Polygon(std::vector<Point> pts) {
    // Needs at least one point. Either winding order works, and the last point joins back to the
    // first.
    Bounds b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const Point& p : pts) b = b.Union({p.x, p.y, p.x, p.y});
    return Shape(
        [pts](float x, float y) {
            float best = 1e30f;
            bool inside = false;
            for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                const Point& a = pts[j];
                const Point& c = pts[i];
                const float ex = c.x - a.x, ey = c.y - a.y;
                const float len2 = std::max(ex * ex + ey * ey, 1e-12f);
                const float t = std::clamp(((x - a.x) * ex + (y - a.y) * ey) / len2, 0.0f, 1.0f);
                best = std::min(best, std::hypot(x - (a.x + t * ex), y - (a.y + t * ey)));
                // Even-odd test: each edge crossed to the right of the sample flips the state. The
                // strict comparison counts a shared vertex once and skips horizontal edges, so ey
                // is never zero in the division.
                if ((a.y > y) != (c.y > y) && x < a.x + (y - a.y) * ex / ey) inside = !inside;
            }
            return inside ? -best : best;
        },
        b);
}

Shape Shape::HalfPlane(float x, float y, float dx, float dy) {
    const float len = std::hypot(dx, dy);
    // The direction must not be zero, as its length divides here.
    const float nx = -dy / len, ny = dx / len;  // points into the region
    return Shape([=](float px, float py) { return -((px - x) * nx + (py - y) * ny); },
                 {-1e5f, -1e5f, 1e5f, 1e5f});
}

Shape Shape::Union(const Shape& o) const {
    return Shape([a = distance, b = o.distance](float x, float y) { return std::min(a(x, y), b(x, y)); },
                 bounds.Union(o.bounds));
}

Shape Shape::Intersect(const Shape& o) const {
    // Overlap of the two boxes. Boxes that don't meet give an inverted one: 0..10 and 20..30 yield
    // x0 = 20, x1 = 10.
    const Bounds b{std::max(bounds.x0, o.bounds.x0), std::max(bounds.y0, o.bounds.y0),
                   std::min(bounds.x1, o.bounds.x1), std::min(bounds.y1, o.bounds.y1)};
    return Shape([a = distance, c = o.distance](float x, float y) { return std::max(a(x, y), c(x, y)); }, b);
}

Shape Shape::Subtract(const Shape& o) const {
    return Shape([a = distance, b = o.distance](float x, float y) { return std::max(a(x, y), -b(x, y)); },
                 bounds);
}

Shape Shape::Offset(float d) const {
    // Shrinking keeps the old box, which still covers the smaller region.
    return Shape([a = distance, d](float x, float y) { return a(x, y) - d; }, bounds.Grow(std::max(d, 0.0f)));
}

Shape Shape::Stroke(float width) const {
    const float h = width / 2;
    return Shape([a = distance, h](float x, float y) { return std::fabs(a(x, y)) - h; }, bounds.Grow(h));
}

Shape Shape::Rotate(float degrees, float cx, float cy) const {
    const float rad = degrees * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(rad), s = std::sin(rad);
    // Bounds of the rotated box corners.
    Bounds b{1e30f, 1e30f, -1e30f, -1e30f};
    // Boxes the turned box, not the turned outline, so repeated rotations can keep enlarging it.
    for (float px : {bounds.x0, bounds.x1})
        for (float py : {bounds.y0, bounds.y1}) {
            const float rx = cx + (px - cx) * c - (py - cy) * s, ry = cy + (px - cx) * s + (py - cy) * c;
            b = b.Union({rx, ry, rx, ry});
        }
    return Shape(
        [a = distance, c, s, cx, cy](float x, float y) {
            // Rotate the sample point back into the shape's own frame.
            const float dx = x - cx, dy = y - cy;
            return a(cx + dx * c + dy * s, cy - dx * s + dy * c);
        },
        b);
}

Shape Shape::Translate(float dx, float dy) const {
    return Shape([a = distance, dx, dy](float x, float y) { return a(x - dx, y - dy); },
                 {bounds.x0 + dx, bounds.y0 + dy, bounds.x1 + dx, bounds.y1 + dy});
}

}  // namespace bs
