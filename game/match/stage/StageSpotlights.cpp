/*
 * Draws each lamp as a cone picture hung from its rig point and turned about it by the rest angle
 * plus a sine sway, with glows at the lamp and on the floor. Rig and aim are projected to the
 * screen first, so the rest is worked out in pixels. The beat count drives the sway, and the kick
 * the brightness.
 */
#include "match/stage/StageSpotlights.h"

#include <cmath>
#include <numbers>

#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace bs {

// With beatsPerSwing 8 and phase 0, beat 2 is a quarter turn and gives the full swayDegrees, beat
// 4 gives 0, and beat 6 the full sway the other way.
float StageSpotlights::SwayAt(const Light& light, double beats) const {
    const double turn = beats / static_cast<double>(beatsPerSwing) + light.phase;
    return light.swayDegrees * static_cast<float>(std::sin(2 * std::numbers::pi * turn));
}

void StageSpotlights::Draw(Renderer& renderer, const Camera& camera) {
    const Engine& engine = GetEngine();
    const double beats = beat.Beats(engine);
    const float kick = beat.Kick(engine, 6);
    for (const Light& light : lights) {
        const Vec2 apex = camera.WorldToScreen(light.rig);
        const Vec2 rest = camera.WorldToScreen(light.aim);
        const float dx = rest.x - apex.x, dy = rest.y - apex.y;
        const float length = std::sqrt(dx * dx + dy * dy) * 1.12f;
        // Rig and aim on nearly the same pixel leave no direction to turn the cone to.
        if (length < 1) continue;
        // Down the picture is (0, 1); turning it counter-clockwise by a gives (sin a, cos a).
        const float restDegrees = std::atan2(dx, dy) * 180.0f / std::numbers::pi_v<float>;
        const float degrees = restDegrees + SwayAt(light, beats);
        const float width = coneWidth * camera.PixelsPerUnitAt(light.aim.z);
        const float strength = 0.55f + 0.35f * kick;

        renderer.SetTransform(Affine2::About(apex, 1, 1, degrees));
        if (cone) {
            renderer.DrawPicture(*cone, {apex.x - width * 0.5f, apex.y, width, length},
                                 light.color.WithAlpha(0.55f * strength), true);
            // A narrower, brighter core.
            renderer.DrawPicture(*cone, {apex.x - width * 0.2f, apex.y, width * 0.4f, length * 0.95f},
                                 Color{1, 1, 1, 0.18f * strength}, true);
        }
        renderer.ResetTransform();

        // Where the turned cone meets the floor, its colour pools.
        const float rad = degrees * std::numbers::pi_v<float> / 180.0f;
        // Takes the 12 percent overshoot of the drawn cone out again, so the pool lies at the
        // aim's distance.
        const float reach = length / 1.12f;
        const Vec2 spot{apex.x + std::sin(rad) * reach, apex.y + std::cos(rad) * reach};
        // Squashed to 0.3 of its height, the round glow looks like a pool lying on the floor.
        renderer.SetTransform(Affine2::About(spot, 1, 0.3f, 0));
        renderer.DrawGlow(spot, width * 0.75f, light.color.WithAlpha(0.35f * strength));
        renderer.ResetTransform();
        renderer.DrawGlow(apex, 60, light.color.WithAlpha(0.8f));
        renderer.DrawGlow(apex, 22, Color{1, 1, 1, 0.9f});
    }
}

}  // namespace bs
