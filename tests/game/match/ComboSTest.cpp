/*
 * Follows a combo display from hidden, through its entrance, to hidden again, by advancing the
 * engine's time by set amounts. The entrance has two parts on nested nodes: the outer one slides
 * up while the inner one, after a delay, grows to full size. Showing a new number restarts the
 * entrance.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"
#include "match/ComboS.h"

using namespace bs;

namespace {

class ComboSTest : public ::testing::Test {
protected:
    ComboSTest() {
        // Stays open to the end of the constructor, so the widget's parts are all created and
        // assigned within it.
        Engine::BuildScope scope(engine);
        Node* widget = engine.CreateNode("Combo");
        combo = widget->AddBehaviour<ComboS>();
        combo->rectT = widget->CreateChild("Root");
        combo->comboRect = combo->rectT->CreateChild("Slide");
        combo->comboRectVal = combo->comboRect->CreateChild("Value");
        for (int i = 0; i < 2; ++i)
            combo->comboT.push_back(combo->comboRectVal->CreateChild("n")->AddBehaviour<Text>());
    }
    void Run(double seconds) { engine.Advance(seconds, 64); }

    Engine engine;
    ComboS* combo = nullptr;
};

TEST_F(ComboSTest, HiddenWhenCreated) {
    EXPECT_FALSE(combo->rectT->ActiveSelf());
}

TEST_F(ComboSTest, ShowsTheNumberSlidesAndPops) {
    combo->DisplayT(12);
    EXPECT_TRUE(combo->rectT->ActiveSelf());
    for (Text* t : combo->comboT) EXPECT_EQ(t->text, "12");
    EXPECT_EQ(combo->comboRect->anchoredPosition, (Vec2{0, -60}));
    EXPECT_FLOAT_EQ(combo->comboRectVal->scale.x, 0.2f);

    Run(0.125);  // inside the number's delay
    EXPECT_FLOAT_EQ(combo->comboRectVal->scale.x, 0.2f);
    EXPECT_GT(combo->comboRect->anchoredPosition.y, -60);
    EXPECT_LT(combo->comboRect->anchoredPosition.y, -30);

    // At 0.625 s in total both movements are over and rest exactly on their end values, hence the
    // comparisons without tolerance.
    Run(0.5);
    EXPECT_EQ(combo->comboRect->anchoredPosition, (Vec2{0, -30}));
    EXPECT_EQ(combo->comboRectVal->scale, Vec3::One());
    Run(2);
    EXPECT_TRUE(combo->rectT->ActiveSelf());  // stays until hidden
    combo->HideT();
    EXPECT_FALSE(combo->rectT->ActiveSelf());
}

TEST_F(ComboSTest, ANewComboDuringThePopStartsItOver) {
    combo->DisplayT(2);
    Run(0.3);  // the number is growing
    ASSERT_GT(combo->comboRectVal->scale.x, 0.2f);
    combo->DisplayT(3);
    // Back inside the delay of the new entrance. A scale of exactly 0.2 shows that the first
    // growth was stopped; had it gone on, the number would be larger by now.
    Run(0.125);
    EXPECT_FLOAT_EQ(combo->comboRectVal->scale.x, 0.2f);
    Run(0.5);
    EXPECT_EQ(combo->comboRectVal->scale, Vec3::One());
    EXPECT_EQ(combo->comboRect->anchoredPosition.y, -30);
    EXPECT_EQ(combo->comboT[0]->text, "3");
}

}  // namespace
