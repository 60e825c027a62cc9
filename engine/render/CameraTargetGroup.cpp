/*
 * Turns the member list into the centre and box that Camera::Target frames, reading each counted
 * member's world position afresh on every call. The setters address members by index and share At,
 * which grows the list on demand.
 */
#include "engine/render/CameraTargetGroup.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraSystem.h"

namespace bs {

CameraTargetGroup::Member& CameraTargetGroup::At(size_t i) {
    // Growing may move the members, so the returned reference holds only until the next growth.
    if (members.size() <= i) members.resize(i + 1);
    return members[i];
}

void CameraTargetGroup::SetTarget(size_t i, Node* target) {
    At(i).target = target;
}
void CameraTargetGroup::SetRadius(size_t i, float radius) {
    At(i).radius = radius;
}
void CameraTargetGroup::SetWeight(size_t i, float weight) {
    At(i).weight = weight;
}

bool CameraTargetGroup::Framing(Vec3& centre, Vec3& lo, Vec3& hi) const {
    float total = 0;
    Vec3 sum;
    bool any = false;
    for (const Member& m : members) {
        // Skipping weights of 0 or less also keeps total above zero for the division below.
        if (!m.target || m.weight <= 0 || m.target->IsDestroyed() || !m.target->ActiveInHierarchy()) continue;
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
    // Points at x 0 and 10 with weights 3 and 1 give 10 / 4 = 2.5.
    centre = sum * (1.0f / total);
    return true;
}

void CameraTargetGroup::Forget(const Node& gone) {
    // The entry itself stays, so the other members keep their indices.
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
