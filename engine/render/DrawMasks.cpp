#include "engine/render/DrawMasks.h"

#include <algorithm>
#include <cmath>

namespace bs {

namespace {
uint32_t White(float coverage) {
    const auto a = static_cast<uint32_t>(std::lround(std::clamp(coverage, 0.0f, 1.0f) * 255.0f));
    return (a << 24) | 0x00FFFFFFu;
}
}  // namespace

float DrawMasks::RoundedCoverage(float px, float py, float w, float h, float r) {
    r = std::min({r, w * 0.5f, h * 0.5f});
    const float qx = std::fabs(px - w * 0.5f) - (w * 0.5f - r);
    const float qy = std::fabs(py - h * 0.5f) - (h * 0.5f - r);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    const float d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

DrawMasks::Rounded DrawMasks::RoundedRect(int radius, float outline) {
    Rounded m;
    m.radius = std::max(radius, 0);
    // The outline band must fit inside the corner slices as well.
    m.inset = std::max(m.radius, static_cast<int>(std::ceil(std::max(outline, 0.0f)))) + 1;
    m.side = 2 * m.inset + 2;
    const int side = m.side;
    const float s = static_cast<float>(side);
    const float r = static_cast<float>(m.radius);
    std::vector<uint32_t>& out = m.pixels;
    out.resize(static_cast<size_t>(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // The signed distance at the pixel's centre gives a one-pixel ramp across the edge.
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            float cov = RoundedCoverage(px, py, s, s, r);
            if (outline > 0)
                cov -= RoundedCoverage(px - outline, py - outline, s - 2 * outline, s - 2 * outline,
                                       std::max(0.0f, r - outline));
            out[static_cast<size_t>(y) * side + x] = White(cov);
        }
    return m;
}

const std::vector<Vec2>* DrawMasks::Outlines::For(int alpha) const {
    if (!ready) return nullptr;
    alpha = std::clamp(alpha, 0, 255);
    const std::vector<Vec2>* best = nullptr;
    for (size_t k = 0; k < kOutlineLevels.size(); ++k)
        if (kOutlineLevels[k] * alpha < 255) best = &byLevel[k];
    return best;
}

std::vector<Vec2> DrawMasks::Enclosing(const std::vector<Vec2>& points) {
    constexpr int kSides = 16;
    if (points.empty()) return {};
    float reach[kSides];
    Vec2 dir[kSides];
    for (int i = 0; i < kSides; ++i) {
        const double a = 2.0 * 3.14159265358979323846 * i / kSides;
        dir[i] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
        float best = -1e30f;
        for (const Vec2& p : points) best = std::max(best, p.x * dir[i].x + p.y * dir[i].y);
        // A hair outside, so rounding never moves an edge inwards.
        reach[i] = best + 1e-5f;
    }
    // Each corner where two neighbouring sides' lines meet; every side touches the points, so
    // the corners run round the polygon in order.
    std::vector<Vec2> poly(kSides);
    for (int i = 0; i < kSides; ++i) {
        const int j = (i + 1) % kSides;
        const float det = dir[i].x * dir[j].y - dir[i].y * dir[j].x;
        poly[i] = {(reach[i] * dir[j].y - reach[j] * dir[i].y) / det,
                   (dir[i].x * reach[j] - dir[j].x * reach[i]) / det};
    }
    return poly;
}

std::vector<uint32_t> DrawMasks::Glow(int side) {
    std::vector<uint32_t> out(static_cast<size_t>(side) * side);
    const float half = static_cast<float>(side) * 0.5f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const float t = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            // A bright core with a long soft tail reads as light rather than a disc.
            out[static_cast<size_t>(y) * side + x] = White(t * t * (0.35f + 0.65f * t));
        }
    return out;
}

}  // namespace bs
