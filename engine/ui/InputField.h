#pragma once
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/ui/InputEvent.h"

namespace bs {

class Text;

// A one-line text field. A press on its rectangle (or Select()) focuses it; while focused, the
// text the app layer queues (InputSystem::QueueTextInput) is appended, Backspace removes the last
// character, Enter or Escape ends editing (Enter also submits), and a press anywhere else ends
// editing too. While a
// field is focused the keyboard belongs to it: key bindings do not press buttons.
//
// textComponent shows the text, placeholder (shown only while the text is empty) the hint.
class InputField : public Behaviour {
public:
    Text* textComponent = nullptr;
    Text* placeholder = nullptr;
    int characterLimit = 0;  // in characters (UTF-8 code points); 0 means none
    bool interactable = true;

    InputEvent<> onSelect;  // focused by a press or Select()
    InputEvent<const std::string&> onValueChanged;
    InputEvent<const std::string&> onEndEdit;
    InputEvent<const std::string&> onSubmit;  // Enter: after onEndEdit

    const std::string& GetText() const { return text; }
    // Sets the text (cut to the limit), updates the labels and notifies onValueChanged when it
    // changed.
    void SetText(std::string value);
    void SetTextWithoutNotify(std::string value);

    bool IsFocused() const { return focused; }
    bool IsPressable() const;
    // Focuses the field (ending another field's edit first) and notifies onSelect.
    void Select();
    // Ends editing: unfocuses and notifies onEndEdit with the text. Nothing when not focused.
    void EndEdit();
    // Enter: ends editing, then notifies onSubmit with the text.
    void Submit();

    // Editing, as the input system delivers it to the focused field.
    void Type(std::string_view utf8);
    void Backspace();

    // Counts UTF-8 code points.
    static size_t CharacterCount(std::string_view utf8);

protected:
    void OnEnable() override { Refresh(); }
    void OnDisable() override;
    void LateUpdate() override { Refresh(); }

private:
    void Refresh();
    std::string Limited(std::string value) const;

    std::string text;
    bool focused = false;
};

}  // namespace bs
