#include "match/stage/StageBackdrop.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace bs {

int StageBackdrop::LitBars(int tower, double beats) const {
    const double b = beats + (tower == 0 ? 0.0 : 0.5);
    const double phase = b - std::floor(b);
    // A different peak on each beat of the bar, falling away until the next.
    const int beatInBar = static_cast<int>(std::floor(b)) % 4;
    const double peaks[4] = {1.0, 0.6, 0.85, 0.55};
    const double level = peaks[beatInBar] * (0.35 + 0.65 * std::exp(-3.0 * phase));
    return std::clamp(static_cast<int>(std::lround(level * barsPerTower)), 1, barsPerTower);
}

void StageBackdrop::Draw(Renderer& renderer, const Camera& camera) {
    const Engine& engine = GetEngine();
    const double beats = beat.Beats(engine);
    const float kick = beat.Kick(engine, 5);
    const float ppu = camera.PixelsPerUnitAt(depth);
    renderer.ResetTransform();

    // The arch: the upper half of a ring standing on the floor line. Its look is linear in the
    // kick, so at rest plus the kick's share scaled by the kick is the same picture.
    const Vec2 centre = camera.WorldToScreen({0, 0, depth});
    const float r = archRadius * ppu;
    if (cacheArch && restArch.Supported(renderer, RenderCache::Blend::Premultiplied) &&
        kickArch.Supported(renderer, RenderCache::Blend::Additive)) {
        uint64_t key = RenderCache::kSeed;
        for (float v : {centre.x, centre.y, r}) key = RenderCache::Mix(key, v);
        key = RenderCache::Mix(RenderCache::Mix(key, arch), archInner);
        if (restArch.Begin(renderer, key, Color{0, 0, 0, 0})) {
            DrawArch(renderer, centre, r, 0, false);
            restArch.End(renderer);
        }
        if (kickArch.Begin(renderer, key, Color{0, 0, 0, 1})) {
            DrawArch(renderer, centre, r, 1, true);
            kickArch.End(renderer);
        }
        // Where the glows reach: the big one over the arch, the small ones along the ring.
        const float reachX = std::max(r * 1.5f, r + 40), top = std::min(centre.y - r * 2.05f, centre.y - r - 40);
        const float bottom = std::max(centre.y + r * 0.95f, centre.y + 40);
        const Rect area{centre.x - reachX - 2, top - 2, reachX * 2 + 4, bottom - top + 4};
        restArch.Draw(renderer, RenderCache::Blend::Premultiplied, area);
        kickArch.Draw(renderer, RenderCache::Blend::Additive, area, kick);
    } else {
        DrawArch(renderer, centre, r, kick, false);
    }

    // Two towers of bars, left and right of the arch.
    const float barW = 0.9f * ppu, barH = 0.32f * ppu, step = 0.44f * ppu;
    for (int tower = 0; tower < 2; ++tower) {
        const float x = centre.x + (tower == 0 ? -1.0f : 1.0f) * (r + towerGap * ppu);
        const int lit = LitBars(tower, beats);
        for (int i = 0; i < barsPerTower; ++i) {
            const float y = centre.y - step * (static_cast<float>(i) + 0.8f);
            const bool on = i < lit;
            const Color c = i >= barsPerTower - 2 ? arch : (i >= barsPerTower - 4 ? archInner : bars);
            renderer.FillRoundedRect({x - barW * 0.5f, y - barH * 0.5f, barW, barH}, barH * 0.3f,
                                     c.WithAlpha(on ? 0.85f : 0.12f), c.WithAlpha(on ? 0.6f : 0.08f));
            if (on) renderer.DrawGlow({x, y}, barW * 0.9f, c.WithAlpha(0.18f));
        }
    }
}

void StageBackdrop::DrawArch(Renderer& renderer, Vec2 centre, float r, float kick, bool kickShare) const {
    const Color white{1, 1, 1, 1};
    renderer.DrawGlow({centre.x, centre.y - r * 0.55f}, r * 1.5f,
                      arch.WithAlpha(kickShare ? 0.10f : 0.10f + 0.10f * kick));
    constexpr int segments = 64;
    constexpr float pi = 3.14159265f;
    for (int ring = 0; ring < 2; ++ring) {
        const float rr = ring == 0 ? r : r * 0.86f;
        const Color c = ring == 0 ? arch : archInner;
        const float width = ring == 0 ? 7.0f : 4.0f;
        // An opaque core (overlapping joints do not show) in a haze of soft spots.
        const Color core = kickShare ? Color{(1 - c.r) * 0.25f, (1 - c.g) * 0.25f, (1 - c.b) * 0.25f, 1}
                                     : Lerp(c, white, 0.25f * kick);
        const Color haze = c.WithAlpha(kickShare ? 0.08f : 0.10f + 0.08f * kick);
        for (int i = 0; i < segments; ++i) {
            const float a0 = pi * static_cast<float>(i) / segments;
            const float a1 = pi * static_cast<float>(i + 1) / segments;
            const Vec2 p0{centre.x + std::cos(a0) * rr, centre.y - std::sin(a0) * rr};
            const Vec2 p1{centre.x + std::cos(a1) * rr, centre.y - std::sin(a1) * rr};
            if (i % 2 == 0) renderer.DrawGlow(p0, width * 5, haze);
            renderer.FillCapsule(p0, p1, width, core);
        }
    }
}

}  // namespace bs
