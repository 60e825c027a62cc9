/*
 * Builds captioned controls on the shared kit with a text outline of 3, and reorders root nodes so
 * long-lived screens stay in front.
 */
#include "startup/StartupLook.h"

#include <utility>

#include "engine/core/Node.h"
#include "engine/ui/Button.h"

namespace bs {

Text* StartupLook::Label(Node* parent, const char* name, std::string text, float fontSize,
                         Text::FontFace face, Color color, Vec2 pos, Vec2 size) {
    return Write(PlaceCentred(parent, name, pos, size), std::move(text), fontSize, face, color,
                 Text::HAlign::Center, 3);
}

Button* StartupLook::WideButton(Node* parent, const char* name, std::string caption, Vec2 pos, Vec2 size) {
    Node* n = PlaceCentred(parent, name, pos, size);
    Button* button = UiKit::WideButton(n, white, magenta, 28);
    Write(Fill(n, "Caption"), std::move(caption), size.y * 0.42f, Text::FontFace::Title, white,
          Text::HAlign::Center, 3);
    return button;
}

void StartupLook::KeepAboveScene(Node* root) {
    Node* top = root->Parent();
    if (!top) return;
    // Scans from the last sibling down to this root and moves it only when a node that goes with
    // its scene lies above. Other survivors are ignored, so two long-lived roots do not swap
    // places every frame.
    for (int i = top->ChildCount() - 1; i > root->SiblingIndex(); --i) {
        if (!top->Child(i)->SurvivesSceneLoads()) {
            root->SetSiblingIndex(static_cast<int>(top->ChildCount()) - 1);
            return;
        }
    }
}

}  // namespace bs
