#pragma once
#include <array>
#include <cstddef>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Math.h"

namespace bs {

class Node;

// The animated values of one dancer: hips, spine, head and limb angles, foot targets, facing and
// the amount of beat groove. Each channel lives on a small node under the dancer's "Pose" node,
// where the animator writes it (paths below); the figure reads them back every frame and builds
// the body from them. Angles are degrees; lengths are stage units (the figure is about 2.5 tall).
//
// Arm angles are "raise" angles, the same for both sides: 0 hangs down, 90 is straight out to
// the side, 180 straight up, negative swings across the body. An elbow adds to its arm's raise.
struct DancerPose {
    enum class Channel {
        HipX,
        HipY,
        HipTilt,  // the pelvis, counter-clockwise
        Lean,     // the upper body on the pelvis
        HeadTilt,
        HeadX,
        HeadY,
        ShoulderL,  // shrug, up
        ShoulderR,
        ArmL,
        ElbowL,
        ArmR,
        ElbowR,
        FootLX,  // offset from the resting stance
        FootLY,  // lift off the floor
        FootRX,
        FootRY,
        KneeL,  // where the knee points: 0 outwards, 90 towards the viewer
        KneeR,
        TurnCos,  // facing as a direction: (1, 0) faces the viewer, (-1, 0) shows the back
        TurnSin,
        Groove,  // 0..1: how much of the beat bounce of the tempo is added on top
        Count
    };
    static constexpr size_t channelCount = static_cast<size_t>(Channel::Count);

    struct Binding {
        const char* path;  // below the dancer's node
        AnimationClip::Property property;
        float rest;
    };
    static const Binding& BindingOf(Channel c);
    // The name of the node holding the channels, under the dancer's node.
    static constexpr const char* rootName = "Pose";

    std::array<float, channelCount> values{};

    float& operator[](Channel c) { return values[static_cast<size_t>(c)]; }
    float operator[](Channel c) const { return values[static_cast<size_t>(c)]; }

    // Every channel at its resting value.
    static DancerPose Rest();
    // The pose of a clip at a time: its tracks over the resting values, as the animator does.
    static DancerPose FromClip(const AnimationClip& clip, float time);
    // The values on the channel nodes under the dancer's node (resting values where one is
    // missing).
    static DancerPose Read(const Node& dancer);

    // The channel nodes of a dancer, found once (a figure reads them every frame).
    using Nodes = std::array<const Node*, channelCount>;
    // False when any is missing.
    static bool Bind(const Node& dancer, Nodes& out);
    void ReadFrom(const Nodes& nodes);

    // Writes the values onto the channel nodes under the dancer's node.
    void Write(Node& dancer) const;

    // Creates the channel nodes under the dancer's node, at their resting values.
    static Node* BuildNodes(Node& dancer);

    // Largest difference over the channels, with the facing compared as an angle in degrees.
    static float Distance(const DancerPose& a, const DancerPose& b);
};

}  // namespace bs
