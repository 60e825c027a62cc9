#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Screen.h"
#include "ui/InputFieldFocus.h"

using namespace bs;

namespace {

class InputFieldFocusTest : public ::testing::Test {
protected:
    InputFieldFocusTest() {
        Screen::SetWindowSize(1080, 1920);
        focus->inputField = field->AddBehaviour<InputField>();
        focus->frameRect = frame;
        frame->anchoredPosition = {12, 0};
    }
    ~InputFieldFocusTest() override { Screen::SetWindowSize(savedWidth, savedHeight); }

    // Steps the 0.35 s move at 60 frames a second, checking every frame lands on a whole unit.
    void RunMove() {
        for (int i = 0; i < 21; ++i) {
            engine.Step(1.0 / 60);
            EXPECT_EQ(frame->anchoredPosition.y, std::round(frame->anchoredPosition.y));
        }
    }

    int savedWidth = Screen::Width(), savedHeight = Screen::Height();
    Engine engine;
    Node* frame = engine.CreateNode("frame");
    Node* field = frame->CreateChild("field");
    InputFieldFocus* focus = frame->AddBehaviour<InputFieldFocus>();
};

TEST_F(InputFieldFocusTest, LiftsTheFrameByAQuarterOfTheScreenAndBack) {
    focus->Clicked();
    RunMove();
    EXPECT_EQ(frame->anchoredPosition, (Vec2{12, 480}));
    focus->EndEdited();
    RunMove();
    EXPECT_EQ(frame->anchoredPosition, (Vec2{12, 0}));
}

TEST_F(InputFieldFocusTest, EndingTheEditMidLiftTurnsTheFrameRound) {
    focus->Clicked();
    engine.Advance(0.1, 60);
    const float turnedAt = frame->anchoredPosition.y;
    EXPECT_GT(turnedAt, 0);
    focus->EndEdited();
    engine.Step(1.0 / 60);
    EXPECT_LE(frame->anchoredPosition.y, turnedAt);
    RunMove();
    EXPECT_EQ(frame->anchoredPosition.y, 0);
}

}  // namespace
