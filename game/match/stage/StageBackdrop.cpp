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

    // The arch: the upper half of a ring standing on the floor line, in a haze of its colour.
    const Vec2 centre = camera.WorldToScreen({0, 0, depth});
    const float r = archRadius * ppu;
    renderer.DrawGlow({centre.x, centre.y - r * 0.55f}, r * 1.5f, arch.WithAlpha(0.10f + 0.10f * kick));
    // The rings' many shapes look linear in the kick, so their look at rest plus the kick's share
    // scaled by the kick is the same picture: both drawn once, copied each frame.
    if (cacheArch && restArch.Supported(renderer, RenderCache::Blend::Premultiplied) &&
        kickArch.Supported(renderer, RenderCache::Blend::Additive)) {
        uint64_t key = RenderCache::kSeed;
        for (float v : {centre.x, centre.y, r}) key = RenderCache::Mix(key, v);
        key = RenderCache::Mix(RenderCache::Mix(key, arch), archInner);
        // The soft spots reach 5 widths (7 px) out from the outer ring, 5 (4 px) in from the inner.
        const float outer = r + 38, inner = r * 0.86f - 22;
        const float below = 38;  // the spots at the rings' feet
        const Rect area{centre.x - outer, centre.y - outer, outer * 2, outer + below};
        if (restArch.Begin(renderer, key, Color{0, 0, 0, 0}, area)) {
            DrawRings(renderer, centre, r, 0, false);
            restArch.End(renderer);
        }
        if (kickArch.Begin(renderer, key, Color{0, 0, 0, 1}, area)) {
            DrawRings(renderer, centre, r, 1, true);
            kickArch.End(renderer);
        }
        // Only the band of the rings is copied, in strips left and right of the clear middle.
        constexpr int strips = 12;
        const float stripHeight = area.h / strips;
        for (int i = 0; i < strips; ++i) {
            const float y0 = area.y + stripHeight * static_cast<float>(i), y1 = y0 + stripHeight;
            const float near =
                std::max(0.0f, std::max(y0 - centre.y, centre.y - y1));  // nearest row to the centre
            const float far = std::max(std::fabs(y0 - centre.y), std::fabs(y1 - centre.y));
            if (near >= outer) continue;
            const float xo = std::sqrt(outer * outer - near * near);
            const float xi = far < inner ? std::sqrt(inner * inner - far * far) : 0.0f;
            for (const Rect& part : {Rect{centre.x - xo, y0, xo - xi, stripHeight},
                                     Rect{centre.x + xi, y0, xo - xi, stripHeight}}) {
                restArch.Draw(renderer, RenderCache::Blend::Premultiplied, part);
                kickArch.Draw(renderer, RenderCache::Blend::Additive, part, kick);
            }
        }
    } else {
        DrawRings(renderer, centre, r, kick, false);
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

void StageBackdrop::DrawRings(Renderer& renderer, Vec2 centre, float r, float kick, bool kickShare) const {
    const Color white{1, 1, 1, 1};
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
