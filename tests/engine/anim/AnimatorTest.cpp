/*
 * Tests how the animator picks states and writes their clips onto nodes, and how single tracks
 * sample their keys. The fixture builds a parent node with one animated child, gives the parent an
 * animator, and attaches a three-state controller. Tests then set parameters or jump to a state,
 * advance time by hand or through engine steps, and read the child's transform back. The last two
 * tests need no animator: they sample a track and write properties straight to a node.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"

using namespace bs;

namespace {

using Prop = AnimationClip::Property;
using Interp = AnimationClip::Interpolation;

// Idle bobs the body up and down, Dance spins it, Win (once) stretches it.
// Idle -> Dance when DanceID == 3; Dance -> Idle (blended over 0.5 s) when DanceID != 3;
// any state -> Win on the trigger "Win".
std::shared_ptr<AnimatorController> DancerController() {
    auto idle = std::make_shared<AnimationClip>("Idle", 1.0f, true);
    // A triangle wave: 0.25 s lies half-way up and reads 0.5, the peak of 1 comes at 0.5 s.
    idle->AddTrack("Body", Prop::PositionY, {{0, 0}, {0.5f, 1}, {1, 0}});
    auto dance = std::make_shared<AnimationClip>("Dance3", 2.0f, true);
    // 180 degrees per second, so 0.5 s reads 90 and 1 s reads 180.
    dance->AddTrack("Body", Prop::RotationZ, {{0, 0}, {2, 360}});
    auto win = std::make_shared<AnimationClip>("Win", 1.0f, false);
    win->AddTrack("Body", Prop::ScaleX, {{0, 1}, {1, 2}});
    // The event sits on the very end of a clip that does not loop, so a step that overshoots the
    // end must still fire it.
    win->AddEvent(1.0f, "WinEnd");

    auto c = std::make_shared<AnimatorController>();
    c->AddInteger("DanceID", 0);
    c->AddTrigger("Win");
    // The first state added is the one the tests expect to start in.
    c->AddState("Idle", idle);
    c->AddState("Dance", dance);
    c->AddState("Win", win);
    c->AddTransition("Idle", "Dance", 0).WhenEquals("DanceID", 3);
    c->AddTransition("Dance", "Idle", 0.5f).WhenNotEquals("DanceID", 3);
    c->AddAnyStateTransition("Win", 0).OnTrigger("Win");
    return c;
}

class AnimatorStates : public ::testing::Test {
protected:
    // Declared before the nodes because members initialise in order and CreateNode needs a built
    // engine.
    Engine engine;
    Node* chara = engine.CreateNode("Chara");
    Node* body = chara->CreateChild("Body");
    Animator* anim = nullptr;

    void SetUp() override {
        body->position.y = 5;  // the resting pose, restored where no state animates it
        anim = chara->AddBehaviour<Animator>();
        anim->SetController(DancerController());
    }
};

TEST_F(AnimatorStates, StartsInTheDefaultStateAndSamplesItsClip) {
    EXPECT_EQ(anim->CurrentState(), "Idle");
    anim->Evaluate(0.25f);
    EXPECT_FLOAT_EQ(body->position.y, 0.5f);
    anim->Evaluate(1.0f);  // loops: 1.25 s is 0.25 s into the second pass
    EXPECT_FLOAT_EQ(body->position.y, 0.5f);
    // The count of passes is kept, not wrapped: 1.25 s over a 1 s clip.
    EXPECT_FLOAT_EQ(anim->NormalizedTime(), 1.25f);
}

TEST_F(AnimatorStates, AnIntegerConditionMovesToTheDanceAndBlendsBack) {
    anim->Evaluate(0.1f);
    EXPECT_EQ(anim->CurrentState(), "Idle");
    anim->SetInteger("DanceID", 3);
    EXPECT_EQ(anim->GetInteger("DanceID"), 3);
    anim->Evaluate(0.1f);
    EXPECT_EQ(anim->CurrentState(), "Dance");
    // Dance starts at zero at the end of the step that entered it; the earlier 0.1 s does not
    // count, so this reads 0.5 s, or 90 degrees.
    anim->Evaluate(0.5f);
    EXPECT_FLOAT_EQ(body->rotation.z, 90);
    EXPECT_FLOAT_EQ(body->position.y, 5);  // Dance leaves the height at rest

    anim->SetInteger("DanceID", 0);
    anim->Evaluate(0.5f);  // rotation 180 when the blend back starts
    EXPECT_EQ(anim->CurrentState(), "Idle");
    EXPECT_TRUE(anim->IsInTransition());
    EXPECT_FLOAT_EQ(body->rotation.z, 180);
    // The pose being left is frozen at 180 during the blend: half-way to rest is 90, whereas a
    // Dance still running would be at 225 and give 112.5. The height is half-way from 5 to 0.5, or
    // 2.75.
    anim->Evaluate(0.25f);  // half-way: Idle at 0.25 s gives y 0.5, rotation heads for rest
    EXPECT_NEAR(body->position.y, Lerp(5, 0.5f, 0.5f), 1e-5);
    EXPECT_NEAR(body->rotation.z, 90, 1e-4);
    anim->Evaluate(0.25f);
    EXPECT_FALSE(anim->IsInTransition());
    EXPECT_NEAR(body->position.y, 1, 1e-5);  // Idle alone, at 0.5 s
    EXPECT_NEAR(body->rotation.z, 0, 1e-5);
}

TEST_F(AnimatorStates, ATriggerFiresItsTransitionOnceAndIsConsumed) {
    int ends = 0;
    anim->AddEventListener("WinEnd", [&] { ++ends; });
    anim->SetTrigger("Win");
    EXPECT_TRUE(anim->IsTriggerSet("Win"));
    anim->Evaluate(0.1f);
    EXPECT_EQ(anim->CurrentState(), "Win");
    EXPECT_FALSE(anim->IsTriggerSet("Win"));
    anim->Evaluate(0.5f);
    EXPECT_FLOAT_EQ(body->scale.x, 1.5f);
    // Win is now 1.2 s in and then 1.9 s, both past its 1 s length.
    anim->Evaluate(0.7f);
    anim->Evaluate(0.7f);  // held at its end; the end event fired once
    EXPECT_FLOAT_EQ(body->scale.x, 2);
    EXPECT_EQ(ends, 1);

    anim->Play("Idle");
    anim->Evaluate(0.1f);
    EXPECT_EQ(anim->CurrentState(), "Idle");  // not sent back to Win by a spent trigger

    // Set while already in Win (no transition to itself): it waits until it can fire.
    anim->Play("Win");
    anim->SetTrigger("Win");
    anim->Evaluate(0.1f);
    EXPECT_TRUE(anim->IsTriggerSet("Win"));
    anim->ResetTrigger("Win");
    EXPECT_FALSE(anim->IsTriggerSet("Win"));
}

TEST_F(AnimatorStates, PlayJumpsToAStateAtOnce) {
    EXPECT_FALSE(anim->Play("Nope"));
    anim->SetInteger("DanceID", 3);  // so Dance does not leave at once
    // The second argument is a fraction of the clip: 0.5 of 2 s is 1 s, hence 180 degrees.
    EXPECT_TRUE(anim->Play("Dance", 0.5f));
    EXPECT_EQ(anim->CurrentState(), "Dance");
    // A zero step samples the pose without moving time.
    anim->Evaluate(0);
    EXPECT_FALSE(anim->IsInTransition());
    EXPECT_FLOAT_EQ(body->rotation.z, 180);
    EXPECT_FLOAT_EQ(body->position.y, 5);
}

TEST_F(AnimatorStates, SwappingTheControllerRestoresTheRestAndResetsParameters) {
    // 7 matches no transition out of Idle, so it only serves to show the reset.
    anim->SetInteger("DanceID", 7);
    anim->Evaluate(0.25f);
    EXPECT_FLOAT_EQ(body->position.y, 0.5f);

    // GraphicAlpha needs a graphic on the node to write to.
    Image* logo = body->AddBehaviour<Image>();
    auto fade = std::make_shared<AnimationClip>("Fade", 1.0f, false);
    fade->AddTrack("Body", Prop::GraphicAlpha, {{0, 0}, {1, 1}});
    auto other = std::make_shared<AnimatorController>();
    other->AddState("Logo", fade);
    anim->SetController(other);

    // Checked before the next Evaluate, so SetController itself must restore the height.
    EXPECT_FLOAT_EQ(body->position.y, 5);
    EXPECT_EQ(anim->GetInteger("DanceID"), 0);
    EXPECT_EQ(anim->CurrentState(), "Logo");
    anim->Evaluate(0.25f);
    EXPECT_FLOAT_EQ(logo->color.a, 0.25f);
}

TEST_F(AnimatorStates, TheEngineDrivesItEveryFrameWithTheFrameTime) {
    engine.Step(0.25);
    EXPECT_FLOAT_EQ(body->position.y, 0.5f);
    engine.time.timeScale = 0;
    engine.Step(0.25);
    EXPECT_FLOAT_EQ(body->position.y, 0.5f);
    anim->useUnscaledTime = true;
    engine.Step(0.25);
    // Only 0.5 s has counted, which is Idle's peak; the step at time scale 0 added nothing.
    EXPECT_FLOAT_EQ(body->position.y, 1.0f);
}

TEST(AnimationClip, TracksInterpolateStepLinearAndSmooth) {
    AnimationClip::Track t{"", Prop::PositionX, Interp::Linear, {{0, 0}, {1, 1}, {2, 3}}};
    // Times outside the keys hold the nearest end key's value.
    EXPECT_FLOAT_EQ(t.Sample(-1), 0);
    EXPECT_FLOAT_EQ(t.Sample(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(t.Sample(1.5f), 2);
    EXPECT_FLOAT_EQ(t.Sample(9), 3);
    t.interpolation = Interp::Step;
    EXPECT_FLOAT_EQ(t.Sample(0.99f), 0);
    EXPECT_FLOAT_EQ(t.Sample(1.5f), 1);
    t.interpolation = Interp::Smooth;
    EXPECT_FLOAT_EQ(t.Sample(1), 1);             // passes through its keys
    // The middle slope is that between its neighbours, (3 - 0) / (2 - 0) = 1.5. The cubic then
    // gives 0.5 - 0.125 * 1.5 = 0.3125.
    EXPECT_NEAR(t.Sample(0.5f), 0.3125f, 1e-5);  // flat start, slope 1.5 at the middle key
}

TEST(AnimationClip, WritesEveryAnimatedProperty) {
    Engine engine;
    Node* n = engine.CreateNode("n");
    auto* group = n->AddBehaviour<CanvasGroup>();
    struct Case {
        Prop p;
        float* field;
    } cases[] = {{Prop::PositionX, &n->position.x},
                 {Prop::PositionY, &n->position.y},
                 {Prop::PositionZ, &n->position.z},
                 {Prop::RotationZ, &n->rotation.z},
                 {Prop::ScaleX, &n->scale.x},
                 {Prop::ScaleY, &n->scale.y},
                 {Prop::AnchoredX, &n->anchoredPosition.x},
                 {Prop::AnchoredY, &n->anchoredPosition.y},
                 {Prop::GroupAlpha, &group->alpha}};
    float v = 0.25f;
    for (auto& c : cases) {
        // Values run from 1.25 to 9.25, so none equals a field's old value; the group alpha gets
        // 9.25 and must come back unclamped.
        v += 1;
        AnimationClip::Write(*n, c.p, v);
        EXPECT_FLOAT_EQ(*c.field, v);
        float read = 0;
        EXPECT_TRUE(AnimationClip::Read(*n, c.p, read));
        EXPECT_FLOAT_EQ(read, v);
    }
    AnimationClip::Write(*n, Prop::Scale, 3);
    // Uniform scale covers x and y and leaves z at 1.
    EXPECT_EQ(n->scale, (Vec3{3, 3, 1}));
    float unused;
    EXPECT_FALSE(AnimationClip::Read(*n, Prop::GraphicAlpha, unused));  // no graphic here
}

}  // namespace
