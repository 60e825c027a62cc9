/*
 * Runs the countdown widget in quarter-second frames and checks when its words change, how they
 * pop in and when play begins. PlayAnim hides the container, later frames set the words on both
 * labels, and at the end the widget sets isStart on the GameM controller.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"
#include "match/GameM.h"
#include "match/ReadyGoS.h"

using namespace bs;

namespace {

// The countdown against a controller that only records when play begins.
class ReadyGoSTest : public ::testing::Test {
protected:
    ReadyGoSTest() {
        Engine::BuildScope scope(engine);
        gm = engine.CreateNode("GameM")->AddBehaviour<GameM>();
        // Switched off, so that the controller does no work of its own in these frames while the
        // countdown can still set its flag.
        gm->SetEnabled(false);
        Node* widget = engine.CreateNode("ReadyGo");
        ready = widget->AddBehaviour<ReadyGoS>();
        ready->rectCont = widget->CreateChild("Cont");
        for (auto& t : ready->teks) t = ready->rectCont->CreateChild("t")->AddBehaviour<Text>();
    }
    // Quarter-second frames: every time of the countdown falls on a frame exactly.
    void RunTo(double t) {
        while (engine.time.time + 1e-9 < t) engine.Step(0.25);
    }
    // Compares the two labels at each reading, so the callers check both with one text.
    std::string Shown() const {
        EXPECT_EQ(ready->teks[0]->text, ready->teks[1]->text);
        return ready->teks[0]->text;
    }

    Engine engine;
    GameM* gm = nullptr;
    ReadyGoS* ready = nullptr;
};

TEST_F(ReadyGoSTest, ReadyAtOneAndAHalfGoAtThreeAndAHalfPlayAtFiveAndAHalf) {
    // Starts from full size, so that the zero below can only come from PlayAnim.
    ready->rectCont->scale = Vec3::One();
    ready->PlayAnim();
    EXPECT_EQ(ready->rectCont->scale, (Vec3{0, 0, 0}));
    RunTo(1.25);
    EXPECT_EQ(ready->rectCont->scale.x, 0);
    RunTo(1.5);
    EXPECT_EQ(Shown(), "Ready!");
    EXPECT_FLOAT_EQ(ready->rectCont->scale.x, 0.2f);
    // The pop that began at 1.5 s takes 1.5 s, so by now the word stands at full size; "Go!!" then
    // starts again from 0.2.
    RunTo(3.25);
    EXPECT_EQ(Shown(), "Ready!");
    EXPECT_EQ(ready->rectCont->scale, Vec3::One());
    RunTo(3.5);
    EXPECT_EQ(Shown(), "Go!!");
    EXPECT_FLOAT_EQ(ready->rectCont->scale.x, 0.2f);
    RunTo(5.25);
    EXPECT_FALSE(gm->isStart);
    RunTo(5.5);
    EXPECT_TRUE(gm->isStart);
}

TEST_F(ReadyGoSTest, TheWordsBounceInWithoutGrowingPastFullSize) {
    ready->PlayAnim();
    RunTo(1.5);
    float largest = 0;
    bool grew = false;
    for (int frame = 0; frame < 7; ++frame) {  // the 1.5 s of the pop, and a frame after
        const float before = ready->rectCont->scale.x;
        engine.Step(0.25);
        largest = std::max(largest, ready->rectCont->scale.x);
        grew = grew || ready->rectCont->scale.x > before;
    }
    // Without this, a scale that stayed at one throughout would also pass the limit below.
    EXPECT_TRUE(grew);
    EXPECT_LE(largest, 1.0f);
    EXPECT_EQ(ready->rectCont->scale.x, 1.0f);
}

}  // namespace
