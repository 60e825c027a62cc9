#pragma once
#include <cstddef>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace bs {

// The points the stage camera keeps in view: an ordered list of members, each following a
// node with a weight (its pull on the centre) and a radius (the room kept around it, in world
// units). Members without a target, with weight 0 or whose node is not active are left out.
// A member whose node is destroyed loses its target (the camera system clears it). The list holds
// at most maxMembers; a setter past it, or a radius or weight that is negative or not finite,
// changes nothing and says so.
class CameraTargetGroup : public Behaviour {
public:
    struct Member {
        Node* target = nullptr;
        float weight = 1;
        float radius = 1.7f;
    };
    std::vector<Member> members;
    static constexpr size_t maxMembers = 16;

    // Member i follows target; the list grows (with default members) to hold i. False, and
    // nothing changed, when i or the value is out of range.
    bool SetTarget(size_t i, Node* target);
    bool SetRadius(size_t i, float radius);
    bool SetWeight(size_t i, float weight);

    // The framing of the members that count: their weighted centre and the box holding every
    // member's point +- its radius (in x and y; z spans the points). False when none counts.
    bool Framing(Vec3& centre, Vec3& boundsMin, Vec3& boundsMax) const;

    // Drops the node as a target (it is being destroyed).
    void Forget(const Node& gone);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Member* At(size_t i);
};

}  // namespace bs
