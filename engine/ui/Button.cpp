/*
 * Gates a button's presses, passes them to its listeners and fades the visual feedback. Press sets
 * pressAmount to 1, Update lowers it to 0 in unscaled time, and VisualScale and VisualTint blend
 * by it. A blocking CanvasGroup on the node or an ancestor both refuses the press and shows the
 * disabled tint.
 */
#include "engine/ui/Button.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectLayout.h"

namespace bs {

// Whether every enabled CanvasGroup on the node and its ancestors lets presses through.
static bool GroupsInteractable(const Node& node) {
    for (const Node* n = &node; n; n = n->Parent())
        for (size_t i = 0; i < n->BehaviourCount(); ++i)
            if (auto* g = dynamic_cast<const CanvasGroup*>(n->BehaviourAt(i));
                g && g->Enabled() && !g->interactable)
                return false;
    return true;
}

bool Button::IsPressable() const {
    return interactable && node && IsActiveAndEnabled() && RectLayout::Visible(*node) &&
           GroupsInteractable(*node);
}

void Button::AddListener(std::function<void(const PressEvent&)> listener) {
    onClick.AddListener(std::move(listener));
}

void Button::AddListener(std::function<void()> listener) {
    // An empty listener stays an empty entry, as it would in the list itself.
    if (!listener) return onClick.AddListener(nullptr);
    onClick.AddListener([l = std::move(listener)](const PressEvent&) { l(); });
}

bool Button::Press(const PressEvent& press) {
    if (!IsPressable()) return false;
    // Set before the listeners run, so they already see the pressed look.
    pressAmount = 1;
    onClick.Invoke(press);
    return true;
}

bool Button::Press() {
    if (!IsPressable()) return false;
    PressEvent press;
    press.time = GetEngine().time.unscaledTime;
    return Press(press);
}

float Button::VisualScale() const {
    return Lerp(1.0f, pressedScale, pressAmount);
}

Color Button::VisualTint() const {
    if (!interactable || (node && !GroupsInteractable(*node))) return disabledTint;
    return Lerp(Color{1, 1, 1, 1}, pressedTint, pressAmount);
}

void Button::Update() {
    if (pressAmount <= 0) return;
    const float dt = GetEngine().time.unscaledDeltaTime;
    // With 0.2 seconds of feedback, a 0.05 second frame takes off a quarter: 1 becomes 0.75. A
    // duration of zero or less ends the feedback at once, without dividing by it.
    pressAmount = pressFeedbackSeconds > 0 ? std::max(0.0f, pressAmount - dt / pressFeedbackSeconds) : 0.0f;
}

}  // namespace bs
