/*
 * Checks the pop-in that AnimShowUI plays when its panel becomes active: alpha goes from 0 to 1
 * while the frame grows from 0.2 to full size. The fixture holds a hidden panel with a child
 * frame, and the tests show and hide it while stepping the engine. Both a finished and an
 * interrupted pop-in must start again from the beginning.
 */
#include <gtest/gtest.h>

#include "engine/anim/Easing.h"
#include "engine/core/Engine.h"
#include "engine/ui/CanvasGroup.h"
#include "ui/AnimShowUI.h"

using namespace bs;

namespace {

class AnimShowUITest : public ::testing::Test {
protected:
    AnimShowUITest() {
        // Hide the panel before adding the behaviour, so that it is first enabled after cg and
        // rect are set.
        panel->SetActive(false);
        group = panel->AddBehaviour<CanvasGroup>();
        anim = panel->AddBehaviour<AnimShowUI>();
        anim->cg = group;
        anim->rect = frame;
    }
    void Run(double seconds) { engine.Advance(seconds, 8); }
    // Half way through the default quarter second.
    void ExpectHalfWay() {
        EXPECT_FLOAT_EQ(group->alpha, Easing::Evaluate(Ease::OutQuad, 0.5f));
        // The frame covers the 0.8 between 0.2 and 1 along OutBack, a curve that overshoots its
        // end, so half way in time is not half way in size.
        EXPECT_FLOAT_EQ(frame->scale.x, 0.2f + 0.8f * Easing::Evaluate(Ease::OutBack, 0.5f));
    }
    void ExpectShown() {
        EXPECT_EQ(group->alpha, 1.0f);
        EXPECT_EQ(frame->scale, Vec3::One());
    }

    Engine engine;
    Node* panel = engine.CreateNode("panel");
    Node* frame = panel->CreateChild("frame");
    CanvasGroup* group = nullptr;
    AnimShowUI* anim = nullptr;
};

TEST_F(AnimShowUITest, EveryShowReplaysThePopInFromTheStart) {
    for (int show = 0; show < 2; ++show) {
        SCOPED_TRACE("show " + std::to_string(show + 1));
        panel->SetActive(true);
        // No step comes between activation and this check: the start values are applied at once,
        // so the panel cannot flash at full size.
        EXPECT_EQ(group->alpha, 0.0f);
        EXPECT_EQ(frame->scale, (Vec3{0.2f, 0.2f, 0.2f}));
        Run(0.125);
        ExpectHalfWay();
        Run(0.125);
        ExpectShown();
        panel->SetActive(false);
        Run(0.5);
    }
}

TEST_F(AnimShowUITest, AShowDuringThePopInStartsItOver) {
    panel->SetActive(true);
    Run(0.125);
    panel->SetActive(false);
    // Hidden and shown again with no step between, so the restart cannot depend on a frame passing
    // while inactive.
    panel->SetActive(true);
    EXPECT_EQ(group->alpha, 0.0f);
    EXPECT_EQ(frame->scale.x, 0.2f);
    Run(0.125);
    ExpectHalfWay();
    Run(0.125);
    ExpectShown();
}

TEST_F(AnimShowUITest, APanelBuiltActivePopsInOnceItsReferencesAreSet) {
    Node* shown = engine.CreateNode("shown");
    auto* cg = shown->AddBehaviour<CanvasGroup>();
    auto* late = shown->AddBehaviour<AnimShowUI>();  // enabled here, before its fields are set
    late->cg = cg;
    late->rect = shown;
    late->duration = 0.5f;
    // This step has the length of a quarter of the duration, yet the checks below still expect the
    // start values: the pop-in begins here and the full 0.5 seconds follow.
    engine.Step(0.125);  // Start
    EXPECT_EQ(cg->alpha, 0.0f);
    EXPECT_EQ(shown->scale.x, 0.2f);
    Run(0.5);
    EXPECT_EQ(cg->alpha, 1.0f);
    EXPECT_EQ(shown->scale.x, 1.0f);
}

}  // namespace
