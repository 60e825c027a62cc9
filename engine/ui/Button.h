#pragma once
#include <functional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/ui/InputEvent.h"
#include "engine/ui/PressEvent.h"

namespace bs {

// A pressable element: its hit area is its node's drawn rectangle (RectLayout). A press is a
// click: listeners run when the pointer goes down on it (the beat button judges that moment),
// or when a key bound to keyAction is pressed (InputSystem). A listener is given the press, with
// the instant it happened; one that does not need it may take no arguments.
class Button : public Behaviour {
public:
    bool interactable = true;
    // The named key action that presses this button ("back", "confirm", or one the program binds); empty:
    // none.
    std::string keyAction;

    // The pressed look the renderer applies: the element's drawn scale is multiplied by
    // Lerp(1, pressedScale, PressAmount()) about its centre and its graphics tinted towards
    // pressedTint; a button that cannot be pressed is tinted with disabledTint.
    float pressedScale = 0.92f;
    Color pressedTint{0.8f, 0.8f, 0.85f, 1};
    Color disabledTint{0.55f, 0.55f, 0.6f, 0.7f};
    float pressFeedbackSeconds = 0.15f;

    InputEvent<const PressEvent&> onClick;
    void AddListener(std::function<void(const PressEvent&)> listener);
    void AddListener(std::function<void()> listener);
    void RemoveAllListeners() { onClick.RemoveAllListeners(); }
    size_t ListenerCount() const { return onClick.ListenerCount(); }

    // Active and enabled, interactable, and every CanvasGroup above it interactable.
    bool IsPressable() const;
    // Clicks the button with this press: nothing (false) when it is not pressable.
    bool Press(const PressEvent& press);
    // A press from code (Source::Direct) at the frame's unscaled time.
    bool Press();

    // 1 right after a press, falling linearly to 0 over pressFeedbackSeconds (unscaled time).
    float PressAmount() const { return pressAmount; }
    float VisualScale() const;
    // The tint the renderer multiplies into the button's own graphics.
    Color VisualTint() const;

protected:
    void Update() override;
    void OnDisable() override { pressAmount = 0; }

private:
    float pressAmount = 0;
};

}  // namespace bs
