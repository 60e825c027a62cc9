/*
 * Drives a LvlS on a bare engine with its two labels and checks that SetLvlT writes both of them
 * and plays a squeeze that ends at full scale, even when a second change interrupts it.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"
#include "match/LvlS.h"

using namespace bs;

namespace {

class LvlSTest : public ::testing::Test {
protected:
    LvlSTest() {
        Engine::BuildScope scope(engine);
        Node* root = engine.CreateNode("Level");
        lvl = root->AddBehaviour<LvlS>();
        lvl->rect = root;
        for (auto& t : lvl->lvlT) t = root->CreateChild("label")->AddBehaviour<Text>();
    }
    void Run(double seconds) { engine.Advance(seconds, 64); }

    Engine engine;
    LvlS* lvl = nullptr;
};

TEST_F(LvlSTest, BothLabelsShowTheLevel) {
    for (int val : {1, 2, 12}) {
        lvl->SetLvlT(val);
        EXPECT_EQ(lvl->lvlT[0]->text, "LV. " + std::to_string(val));
        EXPECT_EQ(lvl->lvlT[1]->text, lvl->lvlT[0]->text);
    }
}

TEST_F(LvlSTest, SqueezesAndReturnsToFullSize) {
    lvl->SetLvlT(2);
    // This lands near the low point of the squeeze, 0.8 of full size; by 0.75 s in total the scale
    // must be exactly one again.
    Run(0.35);
    EXPECT_NEAR(lvl->rect->scale.x, 0.8f, 0.01f);
    Run(0.4);
    EXPECT_EQ(lvl->rect->scale, Vec3::One());
}

TEST_F(LvlSTest, AChangeDuringTheSqueezeStillEndsAtFullSize) {
    lvl->SetLvlT(2);
    Run(0.2);
    // The second change arrives while the scale is still below one.
    lvl->SetLvlT(3);
    Run(1.0);
    EXPECT_EQ(lvl->rect->scale, Vec3::One());
    EXPECT_EQ(lvl->lvlT[0]->text, "LV. 3");
}

}  // namespace
