/*
 * Exercises the endless scale pulse of AnimScale on a bare node, through starting, stopping and
 * starting twice. The tween count shows that no pulse is left over or doubled.
 */
#include <gtest/gtest.h>

#include "engine/anim/Tween.h"
#include "engine/core/Engine.h"
#include "ui/AnimScale.h"

using namespace bs;

namespace {

class AnimScaleTest : public ::testing::Test {
protected:
    AnimScaleTest() { anim->rect = button; }
    void Run(double seconds) { engine.Advance(seconds, 8); }

    // Members are built in this order: the button needs the engine and the behaviour needs the
    // button.
    Engine engine;
    Node* button = engine.CreateNode("vote");
    AnimScale* anim = button->AddBehaviour<AnimScale>();
};

TEST_F(AnimScaleTest, PulsesBetweenOneAndOnePointTwoWithoutEnd) {
    anim->PlayAnim();
    Run(0.5);
    EXPECT_FLOAT_EQ(button->scale.x, 1.2f);
    Run(0.25);
    EXPECT_GT(button->scale.x, 1.0f);
    EXPECT_LT(button->scale.x, 1.2f + 0.1f);
    Run(0.25);
    EXPECT_FLOAT_EQ(button->scale.z, 1.0f);
    // The pulse takes a second, half up and half down. One second has passed already, so this ends
    // at 61.5 seconds, at a peak again.
    Run(60.5);
    EXPECT_FLOAT_EQ(button->scale.y, 1.2f);
    EXPECT_EQ(TweenCount(button), 1);
}

TEST_F(AnimScaleTest, StopLeavesTheElementAtExactlyOne) {
    // The stops fall on the way up (0.125 and 0.375), on the way down (0.625) and in a later pulse
    // (3.3).
    for (double stopAt : {0.125, 0.375, 0.625, 3.3}) {
        SCOPED_TRACE("stopped after " + std::to_string(stopAt));
        anim->PlayAnim();
        Run(stopAt);
        // Stopping must have something to undo, so the scale may not happen to be one here.
        ASSERT_NE(button->scale.x, 1.0f);
        anim->StopAnim();
        EXPECT_EQ(button->scale, Vec3::One());
        Run(1);
        EXPECT_EQ(button->scale, Vec3::One());
        EXPECT_EQ(TweenCount(button), 0);
    }
}

TEST_F(AnimScaleTest, PlayingTwiceKeepsOnePulse) {
    anim->PlayAnim();
    Run(0.25);
    anim->PlayAnim();
    EXPECT_EQ(TweenCount(button), 1);
}

}  // namespace
