#include "ui/InputFieldFocus.h"

#include "engine/ui/Screen.h"

namespace bs {

// A quarter of the screen's height in window pixels, not canvas units.
void InputFieldFocus::Clicked() {
    MoveTo(0.25f * static_cast<float>(Screen::Height()));
}

void InputFieldFocus::EndEdited() {
    MoveTo(0);
}

void InputFieldFocus::MoveTo(float y) {
    if (!frameRect) return;
    // A quick press and release turns the frame round from where it is.
    lift.Kill();
    lift = TweenAnchoredY(frameRect, y, 0.35f).SetSnapping();
}

}  // namespace bs
