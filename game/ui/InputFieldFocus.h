#pragma once
#include "engine/anim/Tween.h"
#include "engine/app/Page.h"
#include "engine/core/Behaviour.h"

namespace bs {

class InputField;

// Lifts a dialog's frame by a quarter of the canvas while its text field is edited, so an
// on-screen keyboard does not cover it. The scene binds Clicked to a press on the field and
// EndEdited to the field's end of editing. Where no keyboard comes up on the screen (a desktop's
// own keyboard) the frame stays put: lifted, its buttons moved away from where the player, who
// saw them before typing, then clicks.
class InputFieldFocus : public Behaviour {
public:
    InputField* inputField = nullptr;
    Node* frameRect = nullptr;                    // the frame that is lifted
    static constexpr float liftFraction = 0.25f;  // of the canvas height
    bool screenKeyboard = Page::ScreenKeyboard();

    void Clicked();
    void EndEdited();

private:
    void MoveTo(float y);

    Tween lift;
};

}  // namespace bs
