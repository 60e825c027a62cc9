/*
 * Decides whether a button can be pressed, runs its click and fades the pressed look. Press sets
 * pressAmount to 1 and Update brings it back to 0, while VisualScale and VisualTint blend by its
 * current value.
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

bool Button::Press() {
    if (!IsPressable()) return false;
    // Set before the listeners run, so that an OnDisable reset they trigger is not overwritten.
    pressAmount = 1;
    onClick.Invoke();
    return true;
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
    // With 0.15 s of feedback, a 0.03 s frame takes off 0.2. A duration of zero or less ends the
    // look at once instead of dividing by it.
    pressAmount = pressFeedbackSeconds > 0 ? std::max(0.0f, pressAmount - dt / pressFeedbackSeconds) : 0.0f;
}

}  // namespace bs
