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
        focus->screenKeyboard = true;  // a phone's keyboard comes up over the lower screen
        frame->anchoredPosition = {12, 0};
    }
    ~InputFieldFocusTest() override { Screen::SetWindowSize(savedWidth, savedHeight); }

    // Steps the 0.35 s move at 60 frames a second, checking every frame lands on a whole unit.
    void RunMove() {
        // 21 frames of 1/60 second make exactly the 0.35 seconds of one move.
        for (int i = 0; i < 21; ++i) {
            engine.Step(1.0 / 60);
            EXPECT_EQ(frame->anchoredPosition.y, std::round(frame->anchoredPosition.y));
        }
    }

    // Initialised before the constructor body sets its own size, so these hold the size from
    // before the test.
    int savedWidth = Screen::Width(), savedHeight = Screen::Height();
    Engine engine;
    Node* frame = engine.CreateNode("frame");
    Node* field = frame->CreateChild("field");
    InputFieldFocus* focus = frame->AddBehaviour<InputFieldFocus>();
};

// Up by a quarter of the canvas (y grows downwards), whatever the window's size in pixels.
TEST_F(InputFieldFocusTest, LiftsTheFrameUpByAQuarterOfTheCanvasAtEveryWindowSizeAndBack) {
    const std::pair<int, int> windows[] = {{1080, 1920}, {1280, 720}, {1920, 1080}, {3840, 2160}};
    for (auto [w, h] : windows) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Screen::SetWindowSize(w, h);
        focus->Clicked();
        RunMove();
        // A quarter of 1080 canvas units is 270, negative because up is towards smaller y. The
        // tall 1080x1920 window gives the same lift as the wide ones.
        EXPECT_EQ(frame->anchoredPosition, (Vec2{12, -270}));
        focus->EndEdited();
        RunMove();
        EXPECT_EQ(frame->anchoredPosition, (Vec2{12, 0}));
    }
}

// With the keyboard not on the screen nothing needs room: the frame, and the buttons the player
// is about to click, stay where they were.
TEST_F(InputFieldFocusTest, WithoutAKeyboardOnTheScreenTheFrameStays) {
    focus->screenKeyboard = false;
    focus->Clicked();
    RunMove();
    EXPECT_EQ(frame->anchoredPosition, (Vec2{12, 0}));
}

TEST_F(InputFieldFocusTest, EndingTheEditMidLiftTurnsTheFrameRound) {
    focus->Clicked();
    engine.Advance(0.1, 60);
    const float turnedAt = frame->anchoredPosition.y;
    EXPECT_LT(turnedAt, 0);
    focus->EndEdited();
    engine.Step(1.0 / 60);
    // Equality is allowed because positions are whole units, and the first frame back may round to
    // the same one.
    EXPECT_GE(frame->anchoredPosition.y, turnedAt);
    RunMove();
    // The way back must end at exactly 0, though it began from a partly lifted position.
    EXPECT_EQ(frame->anchoredPosition.y, 0);
}

}  // namespace
