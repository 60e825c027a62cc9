#include "ui/InputFieldFocus.h"

#include "engine/ui/Screen.h"

namespace bs {

// A quarter of the canvas, upwards (the canvas's y grows downwards). Canvas units, never window
// pixels: the lift is then the same at every window size and the dialog stays on screen.
void InputFieldFocus::Clicked() {
    if (screenKeyboard) MoveTo(-liftFraction * Screen::kCanvasHeight);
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
