/*
 * Checks how a stage camera turns world points into canvas pixels and how it frames a weighted
 * group of targets. The fixture puts the camera and its target group on one node, and the targets
 * are children of that node. The projection tests set the view by hand and ask the camera
 * directly, without stepping the engine. The framing tests set targets, radii or weights on the
 * group and then step the engine, after which the camera's focus and zoom hold the new framing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraSystem.h"
#include "engine/render/CameraTargetGroup.h"

using namespace bs;

namespace {

// Members are built in the order they stand: the engine has to exist before the node, and the node
// before its behaviours. Nothing links the group to the camera except the node they share.
class StageCamera : public ::testing::Test {
protected:
    Engine engine;
    Node* stage = engine.CreateNode("Stage");
    Camera* cam = stage->AddBehaviour<Camera>();
    CameraTargetGroup* group = stage->AddBehaviour<CameraTargetGroup>();

    // The position is relative to the stage, which no test moves, so it also serves as a world
    // position.
    Node* Point(const char* name, Vec3 at) {
        Node* n = stage->CreateChild(name);
        n->position = at;
        return n;
    }
    void UseSimpleProjection() {
        cam->viewport = {0, 0, 1920, 1080};
        cam->focus = {0, 0, 0};
        cam->unitsPerPixel = 0.01f;
        cam->perspectiveDistance = 0;
    }
};

TEST_F(StageCamera, ProjectsWorldPointsToCanvasPixels) {
    UseSimpleProjection();
    const Vec2 p = cam->WorldToScreen({1, 2, 0});
    EXPECT_FLOAT_EQ(p.x, 1060);
    EXPECT_FLOAT_EQ(p.y, 340);  // world y up, canvas y down

    cam->perspectiveDistance = 10;
    // Size goes by 10 / (10 + 10), so a unit covers 50 pixels instead of 100: x is 960 + 50 and y
    // is 540 - 2 * 50.
    const Vec2 far = cam->WorldToScreen({1, 2, 10});  // twice as far: half as big
    EXPECT_FLOAT_EQ(far.x, 1010);
    EXPECT_FLOAT_EQ(far.y, 440);
    EXPECT_FLOAT_EQ(cam->PixelsPerUnitAt(10), 50);

    const Vec3 back = cam->ScreenToWorld(far, 10);
    EXPECT_NEAR(back.x, 1, 1e-4);
    EXPECT_NEAR(back.y, 2, 1e-4);
}

TEST_F(StageCamera, StageNodesComposeTheirTransformsAndDrawTheirRectangles) {
    UseSimpleProjection();
    Node* arm = Point("arm", {1, 0, 0});
    arm->rotation.z = 90;
    Node* hand = arm->CreateChild("hand");
    hand->position = {1, 0, 0};
    const Vec3 w = Camera::WorldPosition(*hand);
    EXPECT_NEAR(w.x, 1, 1e-5);
    EXPECT_NEAR(w.y, 1, 1e-5);  // a quarter turn counter-clockwise lifts it
    EXPECT_EQ(Camera::StageOf(*hand), cam);
    EXPECT_EQ(Camera::StageOf(*stage), nullptr);

    Node* body = Point("body", {0, 0, 0});
    body->size = {2, 1};
    body->pivot = {0.5f, 1};  // standing on its position
    Vec2 c[4];
    // Corner 0 is the top left and corner 2 the bottom right. The rectangle spans world x from -1
    // to 1 and y from 0 to 1, which at 100 pixels a unit is 860 to 1060 across and 440 to 540
    // down.
    cam->StageCorners(*body, c);
    EXPECT_NEAR(c[0].x, 860, 1e-3);
    EXPECT_NEAR(c[0].y, 440, 1e-3);
    EXPECT_NEAR(c[2].x, 1060, 1e-3);
    EXPECT_NEAR(c[2].y, 540, 1e-3);
}

TEST_F(StageCamera, ALoneDancerIsFramedAboutFourHundredSixtyPixelsTall) {
    Node* chest = Point("chest", {0.5f, 1.4f, 0});
    group->SetTarget(0, chest);
    group->SetRadius(0, 1.7f);
    engine.Step(1.0 / 60);
    EXPECT_NEAR(cam->focus.x, 0.5f, 1e-5);
    EXPECT_NEAR(cam->focus.y, 1.4f, 1e-5);
    const float feet = cam->WorldToScreen({0.5f, 0, 0}).y;
    const float head = cam->WorldToScreen({0.5f, 2.6f, 0}).y;
    EXPECT_NEAR(feet - head, 460, 5);
    EXPECT_NEAR(cam->WorldToScreen(chest->position).x, cam->viewport.Center().x, 1e-3);
}

TEST_F(StageCamera, KeepsEveryMemberInViewAroundTheWeightedCentre) {
    cam->dampingTime = 0;
    group->SetTarget(0, Point("a", {-6, 1, 0}));
    group->SetTarget(1, Point("b", {6, 1.5f, 0}));
    group->SetRadius(0, 1);
    group->SetRadius(1, 1);
    group->SetWeight(1, 3);
    engine.Step(1.0 / 60);
    EXPECT_NEAR(cam->focus.x, 3, 1e-4);  // (-6 * 1 + 6 * 3) / 4
    const Rect& v = cam->viewport;
    // Opposite corners of the members' boxes: (-6 - 1, 1 - 1) and (6 + 1, 1.5 + 1). With the focus
    // at x 3 the left edge is 10 units away and the right one only 4, so the left member decides
    // the zoom.
    for (Vec3 edge : {Vec3{-7, 0, 0}, Vec3{7, 2.5f, 0}}) {
        const Vec2 s = cam->WorldToScreen(edge);
        EXPECT_GE(s.x, v.x + cam->margin - 0.01f);
        EXPECT_LE(s.x, v.x + v.w - cam->margin + 0.01f);
        EXPECT_GE(s.y, v.y + cam->margin - 0.01f);
        EXPECT_LE(s.y, v.y + v.h - cam->margin + 0.01f);
    }
    // The farther member's box touches the margin: no more zoomed out than needed.
    EXPECT_NEAR(cam->WorldToScreen({-7, 0, 0}).x, v.x + cam->margin, 0.05f);

    // Close together, the zoom stops at its limit rather than filling the screen.
    group->members[0].target->position = {-1.2f, 1, 0};
    group->members[1].target->position = {1.2f, 1, 0};
    group->SetRadius(0, 0.75f);
    group->SetRadius(1, 0.75f);
    engine.Step(1.0 / 60);
    EXPECT_FLOAT_EQ(cam->unitsPerPixel, cam->minUnitsPerPixel);
}

// The group takes no member past its last and no radius or weight that is negative or not
// finite: a member index from afar once grew the list to 2^31 members.
TEST_F(StageCamera, TheGroupRefusesMembersPastItsLastAndValuesOutOfRange) {
    cam->dampingTime = 0;
    Node* a = Point("a", {-2, 1, 0});
    ASSERT_TRUE(group->SetTarget(0, a));
    ASSERT_TRUE(group->SetRadius(0, 1));
    // SIZE_MAX is the index whose successor wraps to 0, so a bound checked on index + 1 would let
    // it in.
    for (size_t i : {CameraTargetGroup::maxMembers, size_t{2147483647}, SIZE_MAX}) {
        EXPECT_FALSE(group->SetTarget(i, a)) << i;
        EXPECT_FALSE(group->SetRadius(i, 1)) << i;
        EXPECT_FALSE(group->SetWeight(i, 1)) << i;
    }
    EXPECT_EQ(group->members.size(), 1u);
    // NaN compares false with every number, so a check for values below 0 would not catch it.
    for (float bad : {-1.0f, std::nanf(""), INFINITY, -INFINITY}) {
        EXPECT_FALSE(group->SetRadius(0, bad)) << bad;
        EXPECT_FALSE(group->SetWeight(0, bad)) << bad;
    }
    EXPECT_FLOAT_EQ(group->members[0].radius, 1);
    EXPECT_FLOAT_EQ(group->members[0].weight, 1);
    // The last member is still a member.
    EXPECT_TRUE(group->SetTarget(CameraTargetGroup::maxMembers - 1, Point("b", {2, 1, 0})));
    EXPECT_EQ(group->members.size(), CameraTargetGroup::maxMembers);
    engine.Step(1.0 / 60);
    EXPECT_NEAR(cam->focus.x, 0, 1e-4);
}

TEST_F(StageCamera, FollowsSmoothlyAndForgetsDestroyedTargets) {
    cam->dampingTime = 0.5f;
    Node* a = Point("a", {0, 1, 0});
    group->SetTarget(0, a);
    engine.Step(1.0 / 60);  // the first framing snaps
    EXPECT_NEAR(cam->focus.x, 0, 1e-5);
    a->position.x = 2;
    engine.Step(1.0 / 60);
    EXPECT_GT(cam->focus.x, 0.01f);
    EXPECT_LT(cam->focus.x, 0.5f);
    engine.Advance(5);
    EXPECT_NEAR(cam->focus.x, 2, 1e-3);

    a->Destroy();
    // It takes a step for the group to drop the pointer. The member keeps its slot, so later
    // framing has to cope with a null target.
    engine.Step(1.0 / 60);
    EXPECT_EQ(group->members[0].target, nullptr);
    engine.Step(1.0 / 60);  // nothing to frame: the camera stays put
    EXPECT_NEAR(cam->focus.x, 2, 1e-3);
}

TEST_F(StageCamera, TheMainCameraIsTheFirstActiveOne) {
    EXPECT_EQ(Camera::Main(engine), cam);
    Node* other = engine.CreateNode("Other");
    Camera* second = other->AddBehaviour<Camera>();
    // An inactive camera is passed over as the main one but stays registered, hence the count of
    // two below.
    stage->SetActive(false);
    EXPECT_EQ(Camera::Main(engine), second);
    ASSERT_NE(CameraSystem::Of(engine), nullptr);
    EXPECT_EQ(CameraSystem::Of(engine)->Cameras().size(), 2u);
}

}  // namespace
