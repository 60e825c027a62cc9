#include "match/StageCrowd.h"

#include <cmath>
#include <numbers>

#include "platform/Renderer.h"
#include "platform/Screen.h"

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

void StageCrowd::Draw(Renderer& renderer, const Camera&) {
    const double beats = beat.Beats(GetEngine());
    const float spacing = Screen::kCanvasWidth / static_cast<float>(people - 1);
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
            const float headR = 31 * scale;
            const Vec2 head{x, shoulders - height * 0.62f * scale};
            if (Hash(who, 4) > 0.78f) {
                // An arm in the air, swaying with the bar.
                const float sway = static_cast<float>(std::sin(beats * std::numbers::pi / 4 + who)) * 18;
                const Vec2 shoulder{x + 40 * scale, shoulders - height * 0.28f * scale};
                const Vec2 hand{shoulder.x + 24 + sway, shoulder.y - 130 * scale};
                renderer.FillCapsule(shoulder, hand, 22 * scale, body);
                renderer.FillCircle(hand, 14 * scale, body);
            }
            // The stage lights catch the tops of heads and shoulders.
            renderer.FillEllipse({x, shoulders + 6 - 3}, {66 * scale, height * 0.42f * scale}, rim);
            renderer.FillEllipse({x, shoulders + 6}, {66 * scale, height * 0.42f * scale}, body);
            renderer.FillCapsule({x, shoulders - height * 0.3f * scale}, head, 26 * scale, body);
            renderer.FillCircle({head.x, head.y - 3}, headR, rim);
            renderer.FillCircle(head, headR, body);
        }
    }
}

}  // namespace bs
