#include "match/StageCrowd.h"

#include <cmath>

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
        // The back row stands a little higher and darker, half a place to the side.
        const float rowLift = row == 0 ? 46.0f : 0.0f;
        const float rowShift = row == 0 ? spacing * 0.5f : 0.0f;
        Color body = color;
        if (row == 0) body.a *= 0.75f;
        for (int i = 0; i < people; ++i) {
            const int who = i + row * 101;
            const float scale = 0.8f + 0.35f * Hash(who, 1);
            const float x =
                rowShift + spacing * static_cast<float>(i) + (Hash(who, 2) - 0.5f) * spacing * 0.5f;
            const float bob = BobAt(who, beats);
            const float shoulders = baseY - rowLift - bob;
            const float headR = 30 * scale;
            const Vec2 head{x, shoulders - height * 0.55f * scale};
            if (Hash(who, 4) > 0.8f) {
                // An arm in the air, swaying with the bar.
                const float sway = static_cast<float>(std::sin(beats * 0.785 + who)) * 18;
                const Vec2 shoulder{x + 34 * scale, shoulders - height * 0.3f * scale};
                const Vec2 hand{shoulder.x + 20 + sway, shoulder.y - 120 * scale};
                renderer.FillCapsule(shoulder, hand, 20 * scale, body);
            }
            renderer.FillEllipse({x, shoulders}, {62 * scale, height * 0.32f * scale}, body);
            renderer.FillCircle({head.x, head.y}, headR + 2.5f, rim);
            renderer.FillCircle(head, headR, body);
        }
    }
}

}  // namespace bs
