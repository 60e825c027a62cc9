#include "match/dancer/DancerSkeleton.h"

#include <algorithm>
#include <cmath>

#include "match/dancer/DancerLook.h"

namespace bs {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180;

Vec2 Rotate(Vec2 v, float degrees) {
    const float c = std::cos(degrees * kDeg), s = std::sin(degrees * kDeg);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// The direction of a limb with that raise angle in a frame turned by frameAngle; side is -1 for
// the screen-left limb and +1 for the right, so both sides read the same angles.
Vec2 RaiseDirection(float raise, float side, float frameAngle) {
    return Rotate({side * std::sin(raise * kDeg), -std::cos(raise * kDeg)}, frameAngle);
}

struct Vec3f {
    float x, y, z;
};
Vec3f Sub(Vec3f a, Vec3f b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3f Add(Vec3f a, Vec3f b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3f Mul(Vec3f a, float k) {
    return {a.x * k, a.y * k, a.z * k};
}
float Dot(Vec3f a, Vec3f b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Len(Vec3f a) {
    return std::sqrt(Dot(a, a));
}

// Two-bone leg: the knee bends in the plane through hip and ankle that holds the pole (a mix of
// "outwards" and "towards the viewer"); the leg is solved in 3D and seen from the front, so a
// knee lifted towards the viewer shortens the thigh on screen as a raised knee does.
void SolveLeg(Vec2 hip, Vec2 target, float side, float poleDegrees, Vec2& knee, Vec2& ankle) {
    const Vec3f h{hip.x, hip.y, 0};
    Vec3f d = Sub({target.x, target.y, 0}, h);
    float len = Len(d);
    const float reach = DancerSkeleton::thigh + DancerSkeleton::shin;
    const float shortest = std::fabs(DancerSkeleton::thigh - DancerSkeleton::shin) + 0.02f;
    if (len < 1e-5f) {
        d = {0, -1, 0};
        len = 1;
    }
    Vec3f dir = Mul(d, 1 / len);
    len = std::clamp(len, shortest, reach * 0.9995f);
    const float pole = poleDegrees * kDeg;
    Vec3f p{side * std::cos(pole), 0, -std::sin(pole)};
    Vec3f q = Sub(p, Mul(dir, Dot(p, dir)));
    float ql = Len(q);
    if (ql < 1e-4f) {
        q = Sub(Vec3f{side, 0, 0}, Mul(dir, dir.x * side));
        ql = std::max(Len(q), 1e-4f);
    }
    q = Mul(q, 1 / ql);
    const float a = (DancerSkeleton::thigh * DancerSkeleton::thigh -
                     DancerSkeleton::shin * DancerSkeleton::shin + len * len) /
                    (2 * len);
    const float hgt = std::sqrt(std::max(0.0f, DancerSkeleton::thigh * DancerSkeleton::thigh - a * a));
    const Vec3f k = Add(Add(h, Mul(dir, a)), Mul(q, hgt));
    const Vec3f an = Add(h, Mul(dir, len));
    knee = {k.x, k.y};
    ankle = {an.x, an.y};
}

}  // namespace

DancerPose DancerSkeleton::WithGroove(const DancerPose& pose, double beats) {
    using C = DancerPose::Channel;
    DancerPose p = pose;
    const float g = std::clamp(pose[C::Groove], 0.0f, 1.0f);
    if (g <= 0) return p;
    const double frac = beats - std::floor(beats);
    // The hips sit lowest on the beat and come up on the off-beat; a touch of sway over two
    // beats shifts the weight from foot to foot.
    const float dip = static_cast<float>(0.5 + 0.5 * std::cos(2 * kPi * frac));
    const float sway = static_cast<float>(std::cos(kPi * beats));
    const float lag = static_cast<float>(0.5 + 0.5 * std::cos(2 * kPi * (frac - 0.12)));
    p[C::HipY] += g * (0.015f - 0.075f * dip);
    p[C::HipX] += g * 0.035f * sway;
    p[C::HipTilt] += g * 3.0f * sway;
    p[C::Lean] -= g * 4.5f * sway;
    p[C::HeadY] -= g * 0.018f * lag;
    p[C::HeadTilt] += g * 3.0f * sway;
    p[C::ShoulderL] -= g * 0.012f * lag;
    p[C::ShoulderR] -= g * 0.012f * lag;
    p[C::ElbowL] -= g * 10.0f * lag;
    p[C::ElbowR] -= g * 10.0f * lag;
    return p;
}

DancerSkeleton DancerSkeleton::Solve(const DancerPose& raw, const DancerLook& look, double beats) {
    using C = DancerPose::Channel;
    const DancerPose pose = WithGroove(raw, beats);
    DancerSkeleton s;
    s.pelvis = {pose[C::HipX], pelvisHeight + pose[C::HipY]};
    s.pelvisAngle = pose[C::HipTilt];
    s.chestAngle = pose[C::HipTilt] + pose[C::Lean];
    s.headAngle = s.chestAngle + pose[C::HeadTilt];
    s.chest = s.pelvis + Rotate({0, chestHeight}, s.chestAngle);
    s.neck = s.pelvis + Rotate({0, neckHeight}, s.chestAngle);
    s.head = s.neck + Rotate({0, headLift}, s.chestAngle * 0.5f + s.headAngle * 0.5f) +
             Vec2{pose[C::HeadX], pose[C::HeadY]};

    const float sw = shoulderHalfWidth * std::clamp(look.build, DancerLook::minBuild, DancerLook::maxBuild);
    s.shoulderL = s.chest + Rotate({-sw, pose[C::ShoulderL]}, s.chestAngle);
    s.shoulderR = s.chest + Rotate({sw, pose[C::ShoulderR]}, s.chestAngle);
    s.elbowL = s.shoulderL + RaiseDirection(pose[C::ArmL], -1, s.chestAngle) * upperArm;
    s.elbowR = s.shoulderR + RaiseDirection(pose[C::ArmR], 1, s.chestAngle) * upperArm;
    s.handL = s.elbowL + RaiseDirection(pose[C::ArmL] + pose[C::ElbowL], -1, s.chestAngle) * foreArm;
    s.handR = s.elbowR + RaiseDirection(pose[C::ArmR] + pose[C::ElbowR], 1, s.chestAngle) * foreArm;

    s.hipL = s.pelvis + Rotate({-hipHalfWidth, -hipDrop}, s.pelvisAngle);
    s.hipR = s.pelvis + Rotate({hipHalfWidth, -hipDrop}, s.pelvisAngle);
    const Vec2 footL{-stanceHalfWidth + pose[C::FootLX], ankleHeight + std::max(0.0f, pose[C::FootLY])};
    const Vec2 footR{stanceHalfWidth + pose[C::FootRX], ankleHeight + std::max(0.0f, pose[C::FootRY])};
    SolveLeg(s.hipL, footL, -1, pose[C::KneeL], s.kneeL, s.ankleL);
    SolveLeg(s.hipR, footR, 1, pose[C::KneeR], s.kneeR, s.ankleR);

    const float c = pose[C::TurnCos], sn = pose[C::TurnSin];
    const float len = std::sqrt(c * c + sn * sn);
    const float facing = len > 1e-4f ? c / len : 1.0f;
    s.fromBehind = facing < 0;
    // Seen edge-on the body would vanish; keep a sliver so a spin reads as a turn.
    s.facingScale = (s.fromBehind ? -1.0f : 1.0f) * std::max(std::fabs(facing), 0.45f);
    return s;
}

}  // namespace bs
