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
