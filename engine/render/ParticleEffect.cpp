/*
 * Keeps particles in one array whose first alive entries are the live ones. Each frame Update
 * passes the frame time to Simulate, which ages and moves the live particles, then advances the
 * emission clock; EmitOver turns a stretch of that clock into a count, and Emit and Spawn fill
 * free slots. Draw reads the same entries and converts them to canvas points. SetPreset sizes the
 * array and resets the clock; Awake sizes it if it is still empty.
 */
#include "engine/render/ParticleEffect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectLayout.h"

namespace bs {

// Simulate's loop takes one pass per cycle, so a looping effect of duration 0 would never use up
// its step without this floor.
static constexpr float kMinDuration = 0.01f;

// Leaves playing untouched: an effect that is already emitting goes on with the new preset from
// time 0. An empty colour list gets white because Spawn needs an entry to pick.
void ParticleEffect::SetPreset(ParticlePreset value) {
    preset = std::move(value);
    if (preset.colors.empty()) preset.colors.push_back({1, 1, 1, 1});
    pool.assign(static_cast<size_t>(std::max(0, preset.maxParticles)), Particle{});
    alive = 0;
    time = 0;
    rateCarry = 0;
}

void ParticleEffect::Awake() {
    if (pool.empty() && preset.maxParticles > 0)
        pool.assign(static_cast<size_t>(preset.maxParticles), Particle{});
    if (preset.playOnAwake) Play();
}

void ParticleEffect::Play() {
    if (playing) return;
    playing = true;
    time = 0;
    rateCarry = 0;
}

void ParticleEffect::Stop() {
    playing = false;
}

void ParticleEffect::Rewind() {
    alive = 0;
    time = 0;
    rateCarry = 0;
}

// endTint multiplies the start colour: with an end alpha of 0, a particle that starts opaque has
// alpha 0.75 at a quarter of its life.
Color ParticleEffect::ColorOf(const Particle& p) const {
    const float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
    const Color& s = p.color;
    const Color e{s.r * preset.endTint.r, s.g * preset.endTint.g, s.b * preset.endTint.b,
                  s.a * preset.endTint.a};
    return Lerp(s, e, t);
}

float ParticleEffect::SizeOf(const Particle& p) const {
    const float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
    return p.size * Lerp(1.0f, preset.endSizeScale, t);
}

void ParticleEffect::Spawn(Vec3 origin) {
    if (alive >= pool.size()) return;
    Random& rnd = GetEngine().random;
    Particle& p = pool[alive++];
    const float tau = 2 * std::numbers::pi_v<float>;
    Vec3 offset;
    Vec2 radial{0, 0};
    switch (preset.shape) {
        case ParticlePreset::Shape::Point:
            break;
        case ParticlePreset::Shape::Box:
            offset = {rnd.Range(-0.5f, 0.5f) * preset.boxSize.x, rnd.Range(-0.5f, 0.5f) * preset.boxSize.y,
                      rnd.Range(-0.5f, 0.5f) * preset.boxSize.z};
            break;
        case ParticlePreset::Shape::Ring:
        case ParticlePreset::Shape::Disc: {
            const float a = rnd.Range(0.0f, tau);
            // The square root spreads a disc's particles evenly by area: a draw of 0.25 gives half
            // the radius, and that inner circle holds a quarter of the area.
            const float r = preset.shape == ParticlePreset::Shape::Ring
                                ? preset.radius
                                : preset.radius * std::sqrt(rnd.Range(0.0f, 1.0f));
            radial = {std::cos(a), std::sin(a)};
            offset = {radial.x * r * preset.ringScale.x, radial.y * r * preset.ringScale.y, 0};
            break;
        }
    }
    if (preset.shape == ParticlePreset::Shape::Box || preset.shape == ParticlePreset::Shape::Point) {
        const float len = std::sqrt(offset.x * offset.x + offset.y * offset.y);
        // An offset of zero length leaves radial at zero, so such a particle gets neither radial
        // nor tangential speed.
        if (len > 0) radial = {offset.x / len, offset.y / len};
    }
    const float spread =
        preset.spreadDegrees > 0 ? rnd.Range(-preset.spreadDegrees, preset.spreadDegrees) : 0.0f;
    const float rad = spread * std::numbers::pi_v<float> / 180.0f;
    const float cs = std::cos(rad), sn = std::sin(rad);
    const Vec3 d = preset.direction;
    const Vec3 dir{d.x * cs - d.y * sn, d.x * sn + d.y * cs, d.z};
    const float speed = rnd.Range(preset.speedMin, preset.speedMax);
    const float out = rnd.Range(preset.radialSpeedMin, preset.radialSpeedMax);
    p.position = origin + offset;
    p.velocity = dir * speed + Vec3{radial.x * out, radial.y * out, 0} +
                 Vec3{-radial.y * preset.tangentialSpeed, radial.x * preset.tangentialSpeed, 0};
    p.age = 0;
    p.lifetime = std::max(0.001f, rnd.Range(preset.lifetimeMin, preset.lifetimeMax));
    p.size = rnd.Range(preset.sizeMin, preset.sizeMax);
    p.color = preset.colors[static_cast<size_t>(rnd.Range(0, static_cast<int>(preset.colors.size()) - 1))];
}

void ParticleEffect::Emit(int count) {
    if (!node || count <= 0) return;
    // Without worldSpace, or off-stage, positions are stored around zero and Draw adds the node's
    // place.
    const Vec3 origin = preset.worldSpace && Camera::StageOf(*node) ? Camera::WorldPosition(*node) : Vec3{};
    for (int i = 0; i < count && alive < pool.size(); ++i) Spawn(origin);
}

void ParticleEffect::EmitOver(float from, float to) {
    int count = 0;
    // The range includes from but not to, so a burst on the border between two steps fires once.
    for (const auto& b : preset.bursts)
        if (b.time >= from && b.time < to) count += b.count;
    // The carry keeps fractions of a particle between steps: at rate 20 and steps of 0.016 s each
    // adds 0.32, so the fourth reaches 1.28, emits one and keeps 0.28.
    rateCarry += preset.rate * (to - from);
    const int fromRate = static_cast<int>(rateCarry);
    rateCarry -= static_cast<float>(fromRate);
    Emit(count + fromRate);
}

void ParticleEffect::Simulate(float dt) {
    if (dt < 0) dt = 0;
    // Clamped so that strong drag in a long step stops a particle instead of reversing it.
    const float keep = std::clamp(1.0f - preset.drag * dt, 0.0f, 1.0f);
    for (size_t i = 0; i < alive;) {
        Particle& p = pool[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last live particle fills the gap, and i stays put so that it is stepped too.
            // Order in the pool is therefore not kept.
            p = pool[--alive];
            continue;
        }
        p.velocity = (p.velocity + preset.gravity * dt) * keep;
        p.position = p.position + p.velocity * dt;
        ++i;
    }
    float remaining = dt;
    const float duration = std::max(kMinDuration, preset.duration);
    // One step may span several cycles: at time 0.9 of a 1 s loop, a step of 0.3 emits for 0.9 to
    // 1, then for 0 to 0.2. Particles born here first move in the next step.
    while (playing && remaining > 0) {
        if (time + remaining < duration) {
            EmitOver(time, time + remaining);
            time += remaining;
            break;
        }
        // The rest of the cycle, then the next one (or the end).
        EmitOver(time, duration);
        remaining -= duration - time;
        if (preset.looping) {
            time = 0;
        } else {
            time = duration;
            playing = false;
        }
    }
}

void ParticleEffect::Update() {
    const auto& t = GetEngine().time;
    Simulate(useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
}

void ParticleEffect::Draw(std::vector<Drawn>& out) const {
    out.clear();
    if (!node || alive == 0) return;
    if (Camera* cam = Camera::StageOf(*node)) {
        const Vec3 base = preset.worldSpace ? Vec3{} : Camera::WorldPosition(*node);
        for (size_t i = 0; i < alive; ++i) {
            const Particle& p = pool[i];
            const Vec3 w = base + p.position;
            out.push_back({cam->WorldToScreen(w), SizeOf(p) * cam->PixelsPerUnitAt(w.z), ColorOf(p)});
        }
        return;
    }
    const RectLayout::Placement place = RectLayout::Of(*node);
    const Vec2 pivot{place.rect.x + node->pivot.x * place.rect.w,
                     place.rect.y + node->pivot.y * place.rect.h};
    const float scale = place.Scale();
    for (size_t i = 0; i < alive; ++i) {
        const Particle& p = pool[i];
        // Particle y points up and canvas y down, hence the minus.
        out.push_back({place.toCanvas.Apply({pivot.x + p.position.x, pivot.y - p.position.y}),
                       SizeOf(p) * scale, ColorOf(p).WithAlpha(ColorOf(p).a * place.alpha)});
    }
}

}  // namespace bs
