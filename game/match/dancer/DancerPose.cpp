/*
 * Ties each pose channel to a child node and one of its transform properties through a single
 * table, so clips, nodes and poses share one mapping. Table rows are indexed by channel number, so
 * their order must match the Channel enum; a row out of place would send values to the wrong
 * joint. The channel nodes are built first, at rest; after that a pose can be written to them or
 * read back, by path lookup or through pointers bound once.
 */
#include "match/dancer/DancerPose.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/core/Node.h"

namespace bs {

namespace {

using P = AnimationClip::Property;

// Resting stance: arms loose at the sides, soft knees turned a little outwards, facing front.
constexpr std::array<DancerPose::Binding, DancerPose::channelCount> kBindings{{
    {"Pose/Hips", P::PositionX, 0},      {"Pose/Hips", P::PositionY, 0},
    {"Pose/Hips", P::RotationZ, 0},      {"Pose/Spine", P::RotationZ, 0},
    {"Pose/Head", P::RotationZ, 0},      {"Pose/Head", P::PositionX, 0},
    {"Pose/Head", P::PositionY, 0},      {"Pose/ShoulderL", P::PositionY, 0},
    {"Pose/ShoulderR", P::PositionY, 0}, {"Pose/ArmL", P::RotationZ, 12},
    {"Pose/ElbowL", P::RotationZ, -14},  {"Pose/ArmR", P::RotationZ, 12},
    {"Pose/ElbowR", P::RotationZ, -14},  {"Pose/FootL", P::PositionX, 0},
    {"Pose/FootL", P::PositionY, 0},     {"Pose/FootR", P::PositionX, 0},
    {"Pose/FootR", P::PositionY, 0},     {"Pose/KneeL", P::RotationZ, 30},
    {"Pose/KneeR", P::RotationZ, 30},    {"Pose/Turn", P::PositionX, 1},
    {"Pose/Turn", P::PositionY, 0},      {"Pose/Groove", P::PositionY, 0},
}};

// Linear search on both path and property, since one node can carry several channels; -1 tells
// FromClip to skip the track.
int ChannelOf(std::string_view path, P property) {
    for (size_t i = 0; i < kBindings.size(); ++i)
        if (kBindings[i].path == path && kBindings[i].property == property) return static_cast<int>(i);
    return -1;
}

}  // namespace

const DancerPose::Binding& DancerPose::BindingOf(Channel c) {
    return kBindings[static_cast<size_t>(c)];
}

DancerPose DancerPose::Rest() {
    DancerPose p;
    for (size_t i = 0; i < channelCount; ++i) p.values[i] = kBindings[i].rest;
    return p;
}

DancerPose DancerPose::FromClip(const AnimationClip& clip, float time) {
    DancerPose p = Rest();
    const float len = clip.length;
    // With a looping clip of length 3, time 4 samples at 1, while times 3 and 6 leave remainder 0
    // and are then moved to 3; time 0 stays 0.
    const float t = len <= 0 ? 0 : clip.loop ? std::fmod(time, len) : std::clamp(time, 0.0f, len);
    // The end of a looping clip is its last key, not the wrap back to the start.
    const float at = (clip.loop && len > 0 && time >= len && t == 0) ? len : t;
    for (const auto& track : clip.tracks) {
        const int c = ChannelOf(track.path, track.property);
        if (c >= 0) p.values[static_cast<size_t>(c)] = track.Sample(at);
    }
    return p;
}

DancerPose DancerPose::Read(const Node& dancer) {
    DancerPose p = Rest();
    for (size_t i = 0; i < channelCount; ++i)
        if (const Node* n = dancer.Find(kBindings[i].path))
            AnimationClip::Read(*n, kBindings[i].property, p.values[i]);
    return p;
}

// Carries on after a miss, so every entry of out is set, null where the node was not found.
bool DancerPose::Bind(const Node& dancer, Nodes& out) {
    bool all = true;
    for (size_t i = 0; i < channelCount; ++i) {
        out[i] = dancer.Find(kBindings[i].path);
        all = all && out[i];
    }
    return all;
}

// Unlike Read, this does not start from the resting values: a channel whose node is null keeps
// what the pose already held.
void DancerPose::ReadFrom(const Nodes& nodes) {
    for (size_t i = 0; i < channelCount; ++i)
        if (nodes[i]) AnimationClip::Read(*nodes[i], kBindings[i].property, values[i]);
}

void DancerPose::Write(Node& dancer) const {
    for (size_t i = 0; i < channelCount; ++i)
        if (Node* n = dancer.Find(kBindings[i].path))
            AnimationClip::Write(*n, kBindings[i].property, values[i]);
}

Node* DancerPose::BuildNodes(Node& dancer) {
    Node* root = dancer.CreateChild(rootName);
    for (const auto& b : kBindings) {
        // Drops the root name and its slash, "Pose/Hips" becoming "Hips", so every path in the
        // table must start with that prefix.
        const std::string_view childName =
            std::string_view(b.path).substr(std::string_view(rootName).size() + 1);
        // Hips has three rows in the table; looking first lets them share one node.
        Node* n = root->Find(childName);
        if (!n) n = root->CreateChild(std::string(childName));
        AnimationClip::Write(*n, b.property, b.rest);
    }
    return root;
}

float DancerPose::Distance(const DancerPose& a, const DancerPose& b) {
    float worst = 0;
    for (size_t i = 0; i < channelCount; ++i) {
        const auto c = static_cast<Channel>(i);
        // The cosine and sine are compared below as one angle.
        if (c == Channel::TurnCos || c == Channel::TurnSin) continue;
        float d = std::fabs(a.values[i] - b.values[i]);
        // Lengths are in stage units, angles in degrees: one unit weighs like 100 degrees.
        const P prop = kBindings[i].property;
        // Groove is stored as a PositionY, so it is scaled too: a difference of 0.5 counts as 50.
        if (prop == P::PositionX || prop == P::PositionY) d *= 100;
        worst = std::max(worst, d);
    }
    const float yawA = std::atan2(a[Channel::TurnSin], a[Channel::TurnCos]);
    const float yawB = std::atan2(b[Channel::TurnSin], b[Channel::TurnCos]);
    // The remainder takes the short way round: 170 and -170 degrees differ by 20, not 340.
    float dy = std::fabs(std::remainder(yawA - yawB, 2 * 3.14159265f)) * 180 / 3.14159265f;
    return std::max(worst, dy);
}

}  // namespace bs
