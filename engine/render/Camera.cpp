/*
 * Maps stage points to canvas pixels and back, and moves the focus and zoom that this mapping
 * uses. Frame and SnapToTargets both ask Target for the wanted view, which comes from the target
 * group's centre and box; one eases towards it, the other takes it whole. TransformOf supplies the
 * world positions the group measures and the maps StageCorners projects through.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Engine.h"
#include "engine/render/CameraSystem.h"
#include "engine/render/CameraTargetGroup.h"

namespace bs {

void Camera::Awake() {
    CameraSystem::Ensure(GetEngine()).Register(this);
}

void Camera::OnDestroy() {
    if (auto* s = CameraSystem::Of(GetEngine())) s->Unregister(this);
}

float Camera::DepthFactor(float z) const {
    if (perspectiveDistance <= 0) return 1;
    // The distance is held to at least 1% of perspectiveDistance, so a point level with or behind
    // the eye neither divides by zero nor flips; the factor tops out at 100.
    const float d = std::max(perspectiveDistance + (z - focus.z), perspectiveDistance * 0.01f);
    return perspectiveDistance / d;
}

float Camera::PixelsPerUnitAt(float z) const {
    return DepthFactor(z) / unitsPerPixel;
}

Vec2 Camera::WorldToScreen(Vec3 w) const {
    const Vec2 c = viewport.Center();
    const float s = PixelsPerUnitAt(w.z);
    return {c.x + (w.x - focus.x) * s, c.y - (w.y - focus.y) * s};
}

Vec3 Camera::ScreenToWorld(Vec2 p, float z) const {
    const Vec2 c = viewport.Center();
    const float s = PixelsPerUnitAt(z);
    return {focus.x + (p.x - c.x) / s, focus.y - (p.y - c.y) / s, z};
}

CameraTargetGroup* Camera::Group() {
    if (!group && node) group = node->Get<CameraTargetGroup>();
    return group;
}

bool Camera::Target(Vec3& desiredFocus, float& desiredUpp) {
    CameraTargetGroup* g = Group();
    Vec3 lo, hi;
    if (!g || !g->Framing(desiredFocus, lo, hi)) return false;
    // The focus is the weighted centre, not the middle of the box, so the farther side decides.
    // With the centre at 2.5 in a box from -1 to 11, hx is 8.5, not 6.
    const float hx = std::max(hi.x - desiredFocus.x, desiredFocus.x - lo.x);
    const float hy = std::max(hi.y - desiredFocus.y, desiredFocus.y - lo.y);
    // At least one pixel, so an oversized margin never gives a zero or negative divisor.
    const float roomX = std::max(1.0f, viewport.w * 0.5f - margin);
    const float roomY = std::max(1.0f, viewport.h * 0.5f - margin);
    desiredUpp = std::clamp(std::max(hx / roomX, hy / roomY), minUnitsPerPixel, maxUnitsPerPixel);
    return true;
}

void Camera::Frame(float dt) {
    Vec3 f;
    float upp = unitsPerPixel;
    if (!Target(f, upp)) return;
    // Exponential easing towards a fixed target ends in the same place whether a time span is
    // taken in one step or several. With dt 0.1 and dampingTime 0.4, t is about 0.22.
    const float t = (!framed || dampingTime <= 0) ? 1.0f : 1.0f - std::exp(-std::max(0.0f, dt) / dampingTime);
    focus = Lerp(focus, f, t);
    unitsPerPixel = Lerp(unitsPerPixel, upp, t);
    framed = true;
}

void Camera::SnapToTargets() {
    Vec3 f;
    float upp = unitsPerPixel;
    if (!Target(f, upp)) return;
    focus = f;
    unitsPerPixel = upp;
    framed = true;
}

void Camera::StageCorners(const Node& n, Vec2 out[4]) const {
    const WorldTransform t = TransformOf(n);
    // Stage y points up, so the pivot's fraction from the top becomes height above it: pivot (0.5,
    // 1) with size 2 by 4 gives x from -1 to 1 and y from 0 to 4.
    const float l = -n.pivot.x * n.size.x, r = (1 - n.pivot.x) * n.size.x;
    const float top = n.pivot.y * n.size.y, bottom = -(1 - n.pivot.y) * n.size.y;
    const Vec2 local[4] = {{l, top}, {r, top}, {r, bottom}, {l, bottom}};
    for (int i = 0; i < 4; ++i) {
        const Vec2 w = t.toWorld.Apply(local[i]);
        out[i] = WorldToScreen({w.x, w.y, t.position.z});
    }
}

Camera* Camera::Main(const Engine& engine) {
    auto* s = CameraSystem::Of(engine);
    return s ? s->Main() : nullptr;
}

Camera* Camera::Main() {
    Engine* e = Engine::Current();
    return e ? Main(*e) : nullptr;
}

Camera* Camera::StageOf(const Node& node) {
    for (const Node* p = node.Parent(); p; p = p->Parent())
        if (auto* c = p->Get<Camera>()) return c;
    return nullptr;
}

Camera::WorldTransform Camera::TransformOf(const Node& node) {
    WorldTransform t;
    // Local maps from the node up to (not including) the stage's node, applied outermost first.
    const Node* chain[64];
    int count = 0;
    for (const Node* n = &node; n && n->Parent() && count < 64; n = n->Parent()) {
        if (n->Get<Camera>()) break;
        chain[count++] = n;
    }
    float z = 0, rot = 0;
    Vec2 scale{1, 1};
    // The chain was filled from the node upwards, so walking it backwards puts each parent's map
    // to the left of its child's.
    for (int i = count - 1; i >= 0; --i) {
        const Node& n = *chain[i];
        const float rad = n.rotation.z * std::numbers::pi_v<float> / 180.0f;
        const float cs = std::cos(rad), sn = std::sin(rad);
        // World y is up, so counter-clockwise is the usual rotation.
        const Affine2 local{cs * n.scale.x, sn * n.scale.x, -sn * n.scale.y,
                            cs * n.scale.y, n.position.x,   n.position.y};
        t.toWorld = t.toWorld * local;
        z += n.position.z;
        rot += n.rotation.z;
        scale = {scale.x * n.scale.x, scale.y * n.scale.y};
    }
    t.position = {t.toWorld.tx, t.toWorld.ty, z};
    t.rotationZ = rot;
    t.scale = scale;
    return t;
}

}  // namespace bs
