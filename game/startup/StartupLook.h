#pragma once
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/Text.h"
#include "ui/UiKit.h"

namespace bs {

class Button;
class Node;

// The start-up screens on the kit: their labels and wide buttons are placed by their centre
// and carry the stage's outline.
class StartupLook : public UiKit {
public:
    static Text* Label(Node* parent, const char* name, std::string text, float fontSize, Text::FontFace face,
                       Color color, Vec2 pos, Vec2 size);
    // A wide button with its caption; the picture from the content when it is there.
    static Button* WideButton(Node* parent, const char* name, std::string caption, Vec2 pos, Vec2 size);

    // Moves a long-lived root above every root of the current scene (the last root is drawn on
    // top), so the loading screen and the popup cover a scene built after them.
    static void KeepAboveScene(Node* root);
};

}  // namespace bs
