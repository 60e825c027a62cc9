/*
 * Paints a checkered floor in perspective, back to front: horizon glows, then tiles from the
 * farthest row to the nearest, then a pool of light at the world origin. One beat count, read at
 * the start of the draw, drives the colour swap and the ring of light that spreads over the tiles,
 * so they stay in step within a frame.
 */
#include "match/stage/StageFloor.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace bs {

float StageFloor::RingLight(float dx, float dz, double phase) {
    const float d = std::sqrt(dx * dx + dz * dz);
    const float ring = static_cast<float>(phase) * 7.0f;  // tiles the ring has run out
    // Light falls off linearly to zero 1.4 tiles either side of the ring. At phase 0.5 the ring is
    // at 3.5, so a tile 3 away gets 0.64, dimmed by 0.65 to about 0.42.
    const float onRing = std::max(0.0f, 1.0f - std::fabs(d - ring) / 1.4f);
    return onRing * (1.0f - static_cast<float>(phase) * 0.7f);
}

void StageFloor::Draw(Renderer& renderer, const Camera& camera) {
    const Engine& engine = GetEngine();
    const double beats = beat.Beats(engine);
    const double phase = beats - std::floor(beats);
    // Beats 0 to 3 keep the colours, 4 to 7 swap them; testing against 0 also works for negative
    // counts, where the remainder is -1.
    const bool swapColours = static_cast<long long>(std::floor(beats / 4)) % 2 != 0;
    const float kick = beat.Kick(engine, 4);

    renderer.ResetTransform();
    // The haze on the horizon, behind everything on the floor.
    const Vec2 horizon = camera.WorldToScreen({0, 0, nearZ + tileSize * static_cast<float>(rows)});
    renderer.DrawGlow({horizon.x, horizon.y - 40}, 900, haze.WithAlpha(0.22f + 0.06f * kick));
    renderer.DrawGlow({horizon.x - 520, horizon.y - 10}, 420, lightA.WithAlpha(0.10f));
    renderer.DrawGlow({horizon.x + 520, horizon.y - 10}, 420, lightB.WithAlpha(0.10f));

    const float halfWidth = tileSize * static_cast<float>(columns) * 0.5f;
    const float inset = tileSize * gap * 0.5f;
    const int centreColumn = columns / 2;
    // The row whose near edge lies closest to z 0, so the ring starts around the origin.
    const int centreRow = static_cast<int>(std::lround(-nearZ / tileSize));
    // Far rows first, so nearer tiles cover them where they meet.
    for (int r = rows - 1; r >= 0; --r) {
        const float z0 = nearZ + tileSize * static_cast<float>(r);
        const float z1 = z0 + tileSize;
        const float depthFade = 1.0f - 0.75f * static_cast<float>(r) / static_cast<float>(rows);
        for (int c = 0; c < columns; ++c) {
            const float x0 = -halfWidth + tileSize * static_cast<float>(c);
            const float x1 = x0 + tileSize;
            const float lit =
                RingLight(static_cast<float>(c - centreColumn), static_cast<float>(r - centreRow), phase);
            const bool even = (c + r) % 2 == 0;
            const Color accent = (even != swapColours) ? lightA : lightB;
            Color col = Lerp(base, accent, 0.10f + 0.55f * lit);
            col.a = (0.55f + 0.4f * lit) * depthFade;
            quad.clear();
            quad.push_back(camera.WorldToScreen({x0 + inset, 0, z1 - inset}));
            quad.push_back(camera.WorldToScreen({x1 - inset, 0, z1 - inset}));
            quad.push_back(camera.WorldToScreen({x1 - inset, 0, z0 + inset}));
            quad.push_back(camera.WorldToScreen({x0 + inset, 0, z0 + inset}));
            renderer.FillPolygon(quad, col);
        }
    }

    // The pool of light the dancer stands in, flattened into the floor's perspective.
    const Vec2 feet = camera.WorldToScreen({0, 0, 0});
    const float poolRadius = 1.6f * camera.PixelsPerUnitAt(0);
    // Squashes height to 0.28 about the feet, which stay put; both glows need it, and the reset
    // keeps it off later drawing.
    renderer.SetTransform(Affine2::About(feet, 1.0f, 0.28f, 0));
    renderer.DrawGlow(feet, poolRadius, Color::Hex(0xFFFFFF, 0.16f + 0.10f * kick));
    renderer.DrawGlow(feet, poolRadius * 1.6f, lightA.WithAlpha(0.14f));
    renderer.ResetTransform();
}

}  // namespace bs
