#pragma once
#include <string>

#include "platform/Math.h"
#include "platform/Text.h"

namespace bs {

class Button;
class Engine;
class Image;
class Node;

// The small pieces the start-up screens are drawn from, in the game's look: the indigo
// background, glass panels, labels and wide buttons.
class StartupLook {
public:
    static constexpr uint32_t textColor = 0xFFFFFF;
    static constexpr uint32_t secondaryColor = 0xB9B3D6;
    static constexpr uint32_t magenta = 0xFF3CAC;
    static constexpr uint32_t cyan = 0x2BD2FF;
    static constexpr uint32_t gold = 0xFFD23F;

    // A node stretched over its parent.
    static Node* Fill(Node* parent, const char* name);
    static Image* Background(Node* parent, const char* name);
    static Image* Glass(Node* parent, const char* name, Vec2 pos, Vec2 size);
    static Text* Label(Node* parent, const char* name, std::string text, float fontSize, Text::FontFace face,
                       uint32_t color, Vec2 pos, Vec2 size);
    // A wide button with its caption; the picture from the content when it is there.
    static Button* WideButton(Node* parent, const char* name, std::string caption, Vec2 pos, Vec2 size);

    // Moves a long-lived root above every root of the current scene (the last root is drawn on
    // top), so the loading screen and the popup cover a scene built after them.
    static void KeepAboveScene(Node* root);
};

}  // namespace bs
