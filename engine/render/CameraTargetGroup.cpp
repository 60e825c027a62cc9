/*
 * Works out what a stage camera should frame from a list of followed nodes. The setters reach a
 * member through At, which grows the list on demand, and Framing reduces the members that count to
 * a weighted centre and a box. Awake and OnDestroy enter the group in the engine's CameraSystem
 * and take it out again. Forget nulls a target that is going away, so Framing does not read a dead
 * pointer.
 */
#include "engine/render/CameraTargetGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraSystem.h"

namespace bs {

// Growing may move the vector's storage, so the pointer holds only until the list is next resized.
CameraTargetGroup::Member* CameraTargetGroup::At(size_t i) {
    if (i >= maxMembers) {
        Log::Warn("camera group: member {} is past the last ({}); ignored", i, maxMembers - 1);
        return nullptr;
    }
    if (members.size() <= i) members.resize(i + 1);
    return &members[i];
}

namespace {
bool Sane(float value, const char* what) {
    if (std::isfinite(value) && value >= 0) return true;
    Log::Warn("camera group: a {} of {} is ignored", what, value);
    return false;
}
}  // namespace

bool CameraTargetGroup::SetTarget(size_t i, Node* target) {
    Member* m = At(i);
    if (m) m->target = target;
    return m != nullptr;
}
bool CameraTargetGroup::SetRadius(size_t i, float radius) {
    // Checked before At, so a refused radius does not grow the list.
    if (!Sane(radius, "radius")) return false;
    Member* m = At(i);
    if (m) m->radius = radius;
    return m != nullptr;
}
bool CameraTargetGroup::SetWeight(size_t i, float weight) {
    if (!Sane(weight, "weight")) return false;
    Member* m = At(i);
    if (m) m->weight = weight;
    return m != nullptr;
}

bool CameraTargetGroup::Framing(Vec3& centre, Vec3& lo, Vec3& hi) const {
    float total = 0;
    Vec3 sum;
    bool any = false;
    for (const Member& m : members) {
        // Written as "not above zero" so that a NaN weight set directly on the public list is
        // skipped too; total is therefore positive once a member counts.
        if (!m.target || !(m.weight > 0) || m.target->IsDestroyed() || !m.target->ActiveInHierarchy())
            continue;
        const Vec3 p = Camera::WorldPosition(*m.target);
        const Vec3 r{m.radius, m.radius, 0};
        if (!any) {
            lo = p - r;
            hi = p + r;
            any = true;
        } else {
            lo = {std::min(lo.x, p.x - r.x), std::min(lo.y, p.y - r.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x + r.x), std::max(hi.y, p.y + r.y), std::max(hi.z, p.z)};
        }
        sum = sum + p * m.weight;
        total += m.weight;
    }
    if (!any) return false;
    // Points at x 0 and 4 with weights 1 and 3 give 12 / 4 = 3.
    centre = sum * (1.0f / total);
    return true;
}

void CameraTargetGroup::Forget(const Node& gone) {
    for (Member& m : members)
        if (m.target == &gone) m.target = nullptr;
}

void CameraTargetGroup::Awake() {
    CameraSystem::Ensure(GetEngine()).Register(this);
}

void CameraTargetGroup::OnDestroy() {
    if (auto* s = CameraSystem::Of(GetEngine())) s->Unregister(this);
}

}  // namespace bs
