#include "match/stage/StageCrowd.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Texture.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Screen.h"

namespace bs {

namespace {

// A steady pseudo-random number in [0, 1) for person i and a salt, so the crowd never shuffles.
float Hash(int i, int salt) {
    uint32_t h = static_cast<uint32_t>(i) * 2654435761u ^ static_cast<uint32_t>(salt) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return static_cast<float>(h & 0xFFFFu) / 65536.0f;
}

}  // namespace

float StageCrowd::BobAt(int i, double beats) const {
    const double offset = (i % 2 == 0) ? 0.0 : 0.5;
    const double b = beats + offset;
    const double phase = b - std::floor(b);
    return static_cast<float>(10.0 * std::exp(-5.0 * phase)) * (0.6f + 0.4f * Hash(i, 3));
}

const Texture& StageCrowd::Silhouette() {
    if (silhouette && silhouetteHeight == height) return *silhouette;
    // The shapes of one person at maxScale, around the shoulders' bottom (0, 0): the body an
    // ellipse, the neck a capsule, the head a circle. One pixel of soft edge, from the distance.
    const float k = maxScale;
    const Vec2 bodyC{0, 6}, bodyR{66 * k, height * 0.42f * k};
    const Vec2 head{0, -height * 0.62f * k};
    const float headR = 31 * k;
    const Vec2 neckA{0, -height * 0.3f * k};
    const float neckR = 13 * k;
    const float left = -bodyR.x - 2, top = head.y - headR - 2;
    const float bottom = bodyC.y + bodyR.y + 2;
    const int w = static_cast<int>(std::ceil(2 * (bodyR.x + 2)));
    const int h = static_cast<int>(std::ceil(bottom - top));
    auto t = std::make_shared<Texture>(w, h);
    t->name = "crowd silhouette";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Vec2 p{left + static_cast<float>(x) + 0.5f, top + static_cast<float>(y) + 0.5f};
            // Ellipse: the radial measure scaled by the smaller radius is close enough at the edge.
            const float ex = (p.x - bodyC.x) / bodyR.x, ey = (p.y - bodyC.y) / bodyR.y;
            float d = (std::sqrt(ex * ex + ey * ey) - 1) * std::min(bodyR.x, bodyR.y);
            const float hx = p.x - head.x, hy = p.y - head.y;
            d = std::min(d, std::sqrt(hx * hx + hy * hy) - headR);
            const float segY = std::clamp(p.y, head.y, neckA.y);
            const float nx = p.x, ny = p.y - segY;
            d = std::min(d, std::sqrt(nx * nx + ny * ny) - neckR);
            const float a = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (a > 0) t->SetPixel(x, y, 255, 255, 255, static_cast<uint8_t>(std::lround(a * 255)));
        }
    t->Touch();
    silhouette = std::move(t);
    silhouetteHeight = height;
    anchorY = -top;
    return *silhouette;
}

void StageCrowd::Draw(Renderer& renderer, const Camera&) {
    const double beats = beat.Beats(GetEngine());
    const float spacing = Screen::kCanvasWidth / static_cast<float>(people - 1);
    const Texture& person = Silhouette();
    const float w = static_cast<float>(person.width), h = static_cast<float>(person.height);
    renderer.ResetTransform();
    for (int row = 0; row < 2; ++row) {
        // The back row stands higher and fainter, half a place to the side.
        const float rowLift = row == 0 ? 40.0f : 0.0f;
        const float rowShift = row == 0 ? spacing * 0.5f : 0.0f;
        const Color body = row == 0 ? Lerp(color, Color::Hex(0x2B1656), 0.35f) : color;
        for (int i = 0; i < people; ++i) {
            const int who = i + row * 101;
            const float scale = 0.85f + 0.3f * Hash(who, 1);
            const float x =
                rowShift + spacing * static_cast<float>(i) + (Hash(who, 2) - 0.5f) * spacing * 0.5f;
            const float shoulders = baseY - rowLift - BobAt(who, beats);
            if (Hash(who, 4) > 0.78f) {
                // An arm in the air, swaying with the bar.
                const float sway = static_cast<float>(std::sin(beats * std::numbers::pi / 4 + who)) * 18;
                const Vec2 shoulder{x + 40 * scale, shoulders - height * 0.28f * scale};
                const Vec2 hand{shoulder.x + 24 + sway, shoulder.y - 130 * scale};
                renderer.FillCapsule(shoulder, hand, 22 * scale, body);
                renderer.FillCircle(hand, 14 * scale, body);
            }
            // The stage lights catch the tops of heads and shoulders: the same shape a little
            // higher, in the rim's colour, behind.
            const float f = scale / maxScale;
            const Rect at{x - w * 0.5f * f, shoulders - anchorY * f, w * f, h * f};
            renderer.DrawPicture(person, {at.x, at.y - 3, at.w, at.h}, rim);
            renderer.DrawPicture(person, at, body);
        }
    }
}

}  // namespace bs
