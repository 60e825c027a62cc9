/*
 * Checks the judgement label: DisplayT picks a picture by id, shows it at once at a fifth of its
 * size, and hides it half a second later. The fixture builds the widget with plain pictures and
 * steps the engine at 64 frames a second to look just before and just after the hiding.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "match/ValueS.h"

using namespace bs;

namespace {

class ValueSTest : public ::testing::Test {
protected:
    ValueSTest() {
        Engine::BuildScope scope(engine);
        Node* widget = engine.CreateNode("Value");
        value = widget->AddBehaviour<ValueS>();
        value->rectT = widget->CreateChild("Root");
        value->valImg = value->rectT->CreateChild("Img")->AddBehaviour<Image>();
        for (auto& s : value->sprites) s = Texture::Solid(2, 1, 255, 255, 255, 255);
    }
    void Run(double seconds) { engine.Advance(seconds, 64); }
    bool Shown() const { return value->rectT->ActiveSelf(); }

    Engine engine;
    ValueS* value = nullptr;
};

TEST_F(ValueSTest, HiddenWhenCreated) {
    EXPECT_FALSE(Shown());
}

TEST_F(ValueSTest, EachJudgementShowsItsPictureForHalfASecond) {
    for (int id = 0; id < 5; ++id) {
        SCOPED_TRACE(id);
        value->DisplayT(id);
        EXPECT_TRUE(Shown());
        EXPECT_EQ(value->valImg->picture, value->sprites[static_cast<size_t>(id)]);
        EXPECT_FLOAT_EQ(value->rectT->scale.x, 0.2f);
        // Half a second is 32 frames: the label must still be up after 30 and gone by 33, which
        // leaves room for rounding at the boundary.
        Run(0.5 - 2.0 / 64);
        EXPECT_TRUE(Shown());
        Run(3.0 / 64);
        EXPECT_FALSE(Shown());
        EXPECT_EQ(value->rectT->scale, Vec3::One());
    }
}

TEST_F(ValueSTest, ASecondJudgementCutsTheFirstShort) {
    value->DisplayT(0);
    Run(0.2);
    value->DisplayT(3);
    EXPECT_EQ(value->valImg->picture, value->sprites[3]);
    EXPECT_FLOAT_EQ(value->rectT->scale.x, 0.2f);
    // About 0.67 s after the first call, so a hide left over from it would already have struck.
    Run(0.5 - 2.0 / 64);  // past the first label's end: the second is still up
    EXPECT_TRUE(Shown());
    Run(3.0 / 64);
    EXPECT_FALSE(Shown());
}

}  // namespace
