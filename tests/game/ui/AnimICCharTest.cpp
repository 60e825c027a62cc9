/*
 * Checks how AnimICChar turns an id into an animator trigger, using a small controller whose
 * states have no clips.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "ui/AnimICChar.h"

using namespace bs;

namespace {

TEST(AnimICChar, AnyIdButZeroIsHappyZeroIsSad) {
    auto controller = std::make_shared<AnimatorController>();
    controller->AddState("Idle", nullptr);
    controller->AddState("Happy", nullptr);
    controller->AddState("Sad", nullptr);
    controller->AddTrigger("Happy");
    controller->AddTrigger("Sad");
    // These transitions start from any state, so a trigger alone decides where the animator goes.
    controller->AddAnyStateTransition("Happy", 0).OnTrigger("Happy");
    controller->AddAnyStateTransition("Sad", 0).OnTrigger("Sad");

    const struct {
        int id;
        // The -1 case shows that the test is against zero and not for a positive id.
        std::string state;
    } cases[] = {{1, "Happy"}, {0, "Sad"}, {7, "Happy"}, {-1, "Happy"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id));
        // A new engine and animator for each case start again from Idle; only the controller is
        // shared.
        Engine engine;
        Node* icon = engine.CreateNode("icon");
        auto* anim = icon->AddBehaviour<Animator>();
        anim->SetController(controller);
        auto* mood = icon->AddBehaviour<AnimICChar>();
        mood->anim = anim;
        engine.Step(0.1);
        // Idle before the call proves that the later state came from PlayAnim.
        ASSERT_EQ(anim->CurrentState(), "Idle");
        mood->PlayAnim(c.id);
        engine.Step(0.1);
        EXPECT_EQ(anim->CurrentState(), c.state);
    }
}

}  // namespace
