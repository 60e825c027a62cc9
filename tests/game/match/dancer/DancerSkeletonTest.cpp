/*
 * Checks the joint positions that DancerSkeleton::Solve derives from a pose, a look and a beat.
 * Tests start from the rest pose, overwrite a few channels and compare joints with each other,
 * with the bone lengths or with an earlier solve. A pose is often reused within a test, so a
 * channel set early keeps its value until it is written again. Larger y is higher, and the left
 * side of an unturned figure has the smaller x.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "match/dancer/DancerLook.h"
#include "match/dancer/DancerPose.h"
#include "match/dancer/DancerSkeleton.h"

using namespace bs;
using C = DancerPose::Channel;
using S = DancerSkeleton;

namespace {

float Dist(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

TEST(DancerSkeleton, BonesKeepTheirLengthsInAnyPose) {
    DancerPose p = DancerPose::Rest();
    // Each row holds ArmL, ElbowL, ArmR and ElbowR in degrees. Lean and hip tilt are derived from
    // the same row, so the torso moves too: the third row gives a lean of 13 and a tilt of 2.
    const float arms[][4] = {{0, 0, 0, 0}, {90, 0, 170, -120}, {-40, 130, 45, -110}, {150, 30, 10, 90}};
    for (const auto& a : arms) {
        p[C::ArmL] = a[0];
        p[C::ElbowL] = a[1];
        p[C::ArmR] = a[2];
        p[C::ElbowR] = a[3];
        p[C::Lean] = a[1] / 10;
        p[C::HipTilt] = -a[0] / 20;
        const S s = S::Solve(p, DancerLook{}, 0);
        EXPECT_NEAR(Dist(s.shoulderL, s.elbowL), S::upperArm, 1e-4);
        EXPECT_NEAR(Dist(s.elbowL, s.handL), S::foreArm, 1e-4);
        EXPECT_NEAR(Dist(s.shoulderR, s.elbowR), S::upperArm, 1e-4);
        EXPECT_NEAR(Dist(s.elbowR, s.handR), S::foreArm, 1e-4);
        // Legs are seen from the front: their drawn length is at most the bone's.
        EXPECT_LE(Dist(s.hipL, s.kneeL), S::thigh + 1e-4);
        EXPECT_LE(Dist(s.kneeR, s.ankleR), S::shin + 1e-4);
    }
}

TEST(DancerSkeleton, RaiseAnglesReadTheSameOnBothSides) {
    DancerPose p = DancerPose::Rest();
    p[C::ArmL] = p[C::ArmR] = 90;  // straight out
    p[C::ElbowL] = p[C::ElbowR] = 0;
    S s = S::Solve(p, DancerLook{}, 0);
    EXPECT_NEAR(s.handL.y, s.shoulderL.y, 1e-4);
    // The same 90 sends the left hand towards smaller x and the right hand towards larger x, so an
    // equal angle means outwards on both sides.
    EXPECT_LT(s.handL.x, s.shoulderL.x - 0.7f);
    EXPECT_GT(s.handR.x, s.shoulderR.x + 0.7f);
    p[C::ArmL] = p[C::ArmR] = 180;  // straight up
    s = S::Solve(p, DancerLook{}, 0);
    EXPECT_NEAR(s.handL.x, s.shoulderL.x, 1e-4);
    EXPECT_GT(s.handR.y, s.shoulderR.y + 0.7f);
    p[C::ArmL] = 20;  // an elbow bent inwards brings the hand across the body
    p[C::ElbowL] = -115;
    s = S::Solve(p, DancerLook{}, 0);
    EXPECT_GT(s.handL.x, s.shoulderL.x + 0.15f);
}

TEST(DancerSkeleton, PlantedFeetStayPutWhileTheHipsDip) {
    DancerPose p = DancerPose::Rest();
    const S stand = S::Solve(p, DancerLook{}, 0);
    p[C::HipY] = -0.15f;
    p[C::HipX] = 0.06f;
    const S dip = S::Solve(p, DancerLook{}, 0);
    // Moving the hips must leave the ankles where they were; the knees take up the difference.
    EXPECT_NEAR(dip.ankleL.x, stand.ankleL.x, 1e-4);
    EXPECT_NEAR(dip.ankleL.y, S::ankleHeight, 1e-4);
    EXPECT_NEAR(dip.ankleR.y, S::ankleHeight, 1e-4);
    EXPECT_LT(dip.pelvis.y, stand.pelvis.y - 0.14f);
    // Knees give way outwards, more the lower the hips.
    EXPECT_LT(dip.kneeL.x, stand.kneeL.x);
    // The hips also shift 0.06 towards this side. The left knee must still move outwards against
    // that shift, while the right one may end up to 0.06 inside its standing place.
    EXPECT_GT(dip.kneeR.x, stand.kneeR.x - 0.06f);
}

TEST(DancerSkeleton, AKneeLiftedTowardsTheViewerLooksShorterAndAJumpStraightensTheLegs) {
    DancerPose p = DancerPose::Rest();
    p[C::FootRY] = 0.34f;
    p[C::KneeR] = 88;
    const S lift = S::Solve(p, DancerLook{}, 0);
    EXPECT_NEAR(lift.ankleR.y, S::ankleHeight + 0.34f, 1e-3);
    // The thigh keeps its real length but points partly at the viewer, so it is drawn at under 80
    // percent of it.
    EXPECT_LT(Dist(lift.hipR, lift.kneeR), S::thigh * 0.8f);
    EXPECT_LT(std::fabs(lift.kneeR.x - lift.hipR.x), 0.1f);  // not splayed sideways

    p = DancerPose::Rest();
    p[C::HipY] = 0.4f;  // higher than the legs reach: they hang straight under the hips
    const S jump = S::Solve(p, DancerLook{}, 0);
    // Thigh plus shin is the furthest a leg reaches, so the ankle leaves the floor instead of the
    // bones stretching.
    EXPECT_NEAR(Dist(jump.hipL, jump.ankleL), S::thigh + S::shin, 2e-3);
    EXPECT_GT(jump.ankleL.y, S::ankleHeight + 0.1f);
}

TEST(DancerSkeleton, FacingTurnsTheFigureAndShowsItsBack) {
    DancerPose p = DancerPose::Rest();
    EXPECT_FALSE(S::Solve(p, DancerLook{}, 0).fromBehind);
    EXPECT_FLOAT_EQ(S::Solve(p, DancerLook{}, 0).facingScale, 1);
    // The turn is given as a cosine and sine pair, so -1 and 0 make a half turn. The scale's sign
    // then mirrors the figure.
    p[C::TurnCos] = -1;
    p[C::TurnSin] = 0;
    EXPECT_TRUE(S::Solve(p, DancerLook{}, 0).fromBehind);
    EXPECT_FLOAT_EQ(S::Solve(p, DancerLook{}, 0).facingScale, -1);
    p[C::TurnCos] = 0.02f;  // edge-on keeps a sliver
    p[C::TurnSin] = 1;
    // A cosine of 0.02 would draw the figure almost as a line, so the scale is held at 0.45.
    EXPECT_NEAR(S::Solve(p, DancerLook{}, 0).facingScale, 0.45f, 1e-4);
}

TEST(DancerSkeleton, GrooveBouncesOnTheBeatOnlyWhenAsked) {
    DancerPose p = DancerPose::Rest();
    // At rest the beat has no effect on the pelvis; with the groove at 1 it sits over 0.05 lower
    // on whole beats than halfway between them.
    EXPECT_FLOAT_EQ(S::Solve(p, DancerLook{}, 0).pelvis.y, S::Solve(p, DancerLook{}, 0.5).pelvis.y);
    p[C::Groove] = 1;
    for (double beat : {0.0, 1.0, 7.0}) {
        const float on = S::Solve(p, DancerLook{}, beat).pelvis.y;
        const float off = S::Solve(p, DancerLook{}, beat + 0.5).pelvis.y;
        EXPECT_LT(on, off - 0.05f) << beat;
    }
    // Broad dancers have wider shoulders.
    DancerLook broad, slim;
    // The build is set directly on the look here, without going through the JSON reader and its
    // range limits.
    broad.build = 1.1f;
    slim.build = 0.9f;
    const S b = S::Solve(DancerPose::Rest(), broad, 0), s = S::Solve(DancerPose::Rest(), slim, 0);
    EXPECT_GT(b.shoulderR.x - b.shoulderL.x, s.shoulderR.x - s.shoulderL.x + 0.08f);
}

}  // namespace
