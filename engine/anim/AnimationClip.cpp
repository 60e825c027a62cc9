/*
 * Evaluates keyframed tracks and copies animated values between floats and node fields. AddTrack
 * stores the keys, Sample turns a time into one interpolated value, and the static Read and Write
 * move a single property out of or into a node. Sampling touches no node, and Read and Write know
 * nothing of keys, so a caller can blend or restore values between the two steps.
 */
#include "engine/anim/AnimationClip.h"

#include "engine/core/Node.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace bs {

// The returned reference points into the tracks vector, so a later AddTrack may reallocate and
// leave it dangling.
AnimationClip::Track& AnimationClip::AddTrack(std::string path, Property property, std::vector<Key> keys,
                                              Interpolation interpolation) {
    tracks.push_back({std::move(path), property, interpolation, std::move(keys)});
    return tracks.back();
}

float AnimationClip::Track::Sample(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // Here t lies strictly between the first and last key times, so at least two keys exist and
    // the scan stops at the last one at the latest. Two keys sharing a time make a jump: the
    // segment before ends on the earlier, the segment after starts from the later.
    size_t i = 1;
    while (keys[i].time < t) ++i;
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    const float h = b.time - a.time;
    if (h <= 0) return b.value;
    const float s = (t - a.time) / h;
    switch (interpolation) {
        case Interpolation::Step:
            return a.value;
        case Interpolation::Linear:
            return a.value + (b.value - a.value) * s;
        case Interpolation::Smooth: {
            // Slope across both neighbours, in value per unit of time: for keys (0, 0), (1, 2),
            // (3, 3) the middle one gets (3 - 0) / (3 - 0) = 1.
            auto tangent = [&](size_t k) {
                if (k == 0 || k + 1 >= keys.size()) return 0.0f;
                const float dt = keys[k + 1].time - keys[k - 1].time;
                return dt > 0 ? (keys[k + 1].value - keys[k - 1].value) / dt : 0.0f;
            };
            const float m0 = tangent(i - 1), m1 = tangent(i);
            const float s2 = s * s, s3 = s2 * s;
            // s runs from 0 to 1 whatever the segment's length, so h rescales the tangents to
            // match. With the keys above and t = 0.5, h is 1, m0 is 0 and m1 is 1, giving 0.5 * 2
            // - 0.125 = 0.875 where Linear gives 1.
            return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * h * m0 +
                   (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * h * m1;
        }
    }
    return b.value;
}

// When it returns false, v keeps whatever the caller had in it.
bool AnimationClip::Read(const Node& n, Property p, float& v) {
    switch (p) {
        case Property::PositionX:
            v = n.position.x;
            return true;
        case Property::PositionY:
            v = n.position.y;
            return true;
        case Property::PositionZ:
            v = n.position.z;
            return true;
        case Property::RotationZ:
            v = n.rotation.z;
            return true;
        case Property::ScaleX:
        case Property::Scale:
            v = n.scale.x;
            return true;
        case Property::ScaleY:
            v = n.scale.y;
            return true;
        case Property::AnchoredX:
            v = n.anchoredPosition.x;
            return true;
        case Property::AnchoredY:
            v = n.anchoredPosition.y;
            return true;
        case Property::GraphicAlpha:
            // The component is looked up on each call, so one added to the node later is found by
            // the next Read or Write.
            if (auto* g = n.Get<Graphic>()) {
                v = g->color.a;
                return true;
            }
            return false;
        case Property::GroupAlpha:
            if (auto* g = n.Get<CanvasGroup>()) {
                v = g->alpha;
                return true;
            }
            return false;
    }
    return false;
}

void AnimationClip::Write(Node& n, Property p, float v) {
    switch (p) {
        case Property::PositionX:
            n.position.x = v;
            break;
        case Property::PositionY:
            n.position.y = v;
            break;
        case Property::PositionZ:
            n.position.z = v;
            break;
        case Property::RotationZ:
            n.rotation.z = v;
            break;
        case Property::ScaleX:
            n.scale.x = v;
            break;
        case Property::ScaleY:
            n.scale.y = v;
            break;
        case Property::Scale:
            n.scale.x = v;
            n.scale.y = v;
            break;
        case Property::AnchoredX:
            n.anchoredPosition.x = v;
            break;
        case Property::AnchoredY:
            n.anchoredPosition.y = v;
            break;
        case Property::GraphicAlpha:
            if (auto* g = n.Get<Graphic>()) g->color.a = v;
            break;
        case Property::GroupAlpha:
            if (auto* g = n.Get<CanvasGroup>()) g->alpha = v;
            break;
    }
}

}  // namespace bs
