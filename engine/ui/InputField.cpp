/*
 * Keeps a field's UTF-8 text and whether it is being edited. Type and Backspace build a new string
 * and pass it to SetText, which cuts it to the limit, refreshes the labels and notifies on a
 * difference. Select and EndEdit switch editing on and off and tell TextFocus which field is being
 * edited.
 */
#include "engine/ui/InputField.h"

#include "engine/core/Engine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextFocus.h"

namespace bs {

static bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

size_t InputField::CharacterCount(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if (!IsContinuation(c)) ++n;
    return n;
}

std::string InputField::Limited(std::string value) const {
    if (characterLimit <= 0) return value;
    size_t chars = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        // Only lead bytes are counted, so the cut falls between characters: with a limit of 2,
        // "aéb" (61 C3 A9 62) is cut at byte 3 and keeps "aé".
        if (IsContinuation(static_cast<unsigned char>(value[i]))) continue;
        if (chars == static_cast<size_t>(characterLimit)) {
            value.resize(i);
            break;
        }
        ++chars;
    }
    return value;
}

void InputField::SetTextWithoutNotify(std::string value) {
    text = Limited(std::move(value));
    Refresh();
}

void InputField::SetText(std::string value) {
    std::string before = text;
    SetTextWithoutNotify(std::move(value));
    // Compared after the cut, so typing into a full field notifies nobody.
    if (text != before) onValueChanged.Invoke(text);
}

bool InputField::IsPressable() const {
    if (!interactable || !node || !IsActiveAndEnabled() || !RectLayout::Visible(*node)) return false;
    for (const Node* n = node; n; n = n->Parent())
        for (size_t i = 0; i < n->BehaviourCount(); ++i)
            if (auto* g = dynamic_cast<const CanvasGroup*>(n->BehaviourAt(i));
                g && g->Enabled() && !g->interactable)
                return false;
    return true;
}

void InputField::Select() {
    if (!IsPressable()) return;
    auto* input = TextFocus::Of(GetEngine());
    if (!focused) {
        if (input) input->Focus(this);
        focused = true;
    }
    onSelect.Invoke();
}

void InputField::EndEdit() {
    if (!focused) return;
    // Cleared before the calls below, so an EndEdit made from within them returns at once and
    // onEndEdit runs once per edit.
    focused = false;
    if (auto* input = TextFocus::Of(GetEngine()); input && input->Focused() == this) input->Focus(nullptr);
    onEndEdit.Invoke(text);
}

void InputField::Submit() {
    if (!focused) return;
    EndEdit();
    onSubmit.Invoke(text);
}

void InputField::Type(std::string_view utf8) {
    if (!focused || utf8.empty()) return;
    SetText(text + std::string(utf8));
}

void InputField::Backspace() {
    if (!focused || text.empty()) return;
    // In "aé" cut goes from byte 2 back to the lead byte at 1, leaving "a".
    size_t cut = text.size() - 1;
    while (cut > 0 && IsContinuation(static_cast<unsigned char>(text[cut]))) --cut;
    SetText(text.substr(0, cut));
}

void InputField::OnDisable() {
    // A field hidden while editing stops editing, so typing does not go to an unseen field.
    EndEdit();
}

void InputField::Refresh() {
    if (textComponent && textComponent->text != text) textComponent->text = text;
    if (placeholder && placeholder->node) {
        const bool show = text.empty();
        // A placeholder on the field's own node is left alone: deactivating that node would switch
        // off the field itself.
        if (placeholder->node != node && placeholder->node->ActiveSelf() != show)
            placeholder->node->SetActive(show);
    }
}

}  // namespace bs
