#pragma once
#include "engine/core/Math.h"
#include "match/dancer/DancerPose.h"

namespace bs {

struct DancerLook;

// The body of a dancer in its own frame (stage units, y up, the floor at 0, the centre line
// between the feet at x 0), solved from a pose: arms by their joint angles, legs by two-bone
// inverse kinematics towards the foot targets so planted feet stay put while the hips bounce.
// Facing is applied by the figure when it draws (a squeeze about the centre line), not here.
struct DancerSkeleton {
    // Proportions of the figure.
    static constexpr float pelvisHeight = 1.11f;  // resting hip centre above the floor
    static constexpr float hipHalfWidth = 0.12f;
    static constexpr float hipDrop = 0.05f;  // hip joints below the pelvis centre
    static constexpr float thigh = 0.50f, shin = 0.49f;
    static constexpr float ankleHeight = 0.09f;
    static constexpr float stanceHalfWidth = 0.16f;  // resting feet
    static constexpr float chestHeight = 0.62f;      // pelvis to shoulder line
    static constexpr float neckHeight = 0.70f;       // pelvis to the base of the neck
    static constexpr float headLift = 0.31f;         // base of the neck to the head's centre
    static constexpr float shoulderHalfWidth = 0.24f;
    static constexpr float upperArm = 0.38f, foreArm = 0.35f;
    static constexpr float headRadiusX = 0.25f, headRadiusY = 0.289f;

    Vec2 pelvis, chest, neck, head;
    float pelvisAngle = 0;  // degrees, counter-clockwise
    float chestAngle = 0;
    float headAngle = 0;
    Vec2 shoulderL, shoulderR, elbowL, elbowR, handL, handR;
    Vec2 hipL, hipR, kneeL, kneeR, ankleL, ankleR;
    float facingScale = 1;  // horizontal squeeze for the facing, negative from behind
    bool fromBehind = false;

    // groovePhase is the beat position (beats since the music's first beat) used for the
    // groove channel's bounce.
    static DancerSkeleton Solve(const DancerPose& pose, const DancerLook& look, double beats);

    // The pose with the groove of that beat position folded into the hips, head and shoulders.
    static DancerPose WithGroove(const DancerPose& pose, double beats);
};

}  // namespace bs
