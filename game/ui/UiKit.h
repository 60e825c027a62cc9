#pragma once
#include <functional>
#include <string>

#include "ui/UiLook.h"

namespace bs {

class Button;
class ScrollView;

// The game's interface kit: the palette and the small pieces (UiLook), the skinned wide
// button and the menus' panel.
class UiKit : public UiLook {
public:
    // The wide button skin on n, tinted, and its Button. Without the picture, a plain plate of
    // plainColor rounded by plainRadius. The caption is the caller's.
    static Button* WideButton(Node* n, Color tint, Color plainColor, float plainRadius);

    // A panel: a dimmed layer that takes every touch, and a glass box with a header bar (title
    // left, round close button right) that pops in each time the layer is shown. root is what
    // is shown and hidden; body is where the content goes, close the header's button.
    struct Panel {
        Node* root = nullptr;
        Node* box = nullptr;
        Node* body = nullptr;
        Button* close = nullptr;
    };
    // Starts hidden.
    static Panel MakePanel(Node* canvas, std::string name, const std::string& title, Vec2 size,
                           bool withClose = true);

    // The header bar's look on header (the bar, tinted, with the title over a short magenta
    // underline at underlineY), for a box width wide.
    static void HeaderBar(Node* header, const std::string& title, float width, Color tint, float underlineY);
    // A list that scrolls: a clipping viewport placed by its top-left corner, its content (named
    // contentName, the viewport's size along the other axis, where the items go), a slim scroll
    // indicator along its far edge and a cyan frame over the item the keys select.
    static ScrollView* ScrollList(Node* parent, std::string name, std::string contentName, Vec2 topLeft,
                                  Vec2 size, bool horizontal = false);

    // The round close button on n (64 px): a magenta disc with an X.
    static Button* CloseButton(Node* n);
    // Makes click the button's one listener (a second set-up does not make a press count twice).
    static void OnClick(Button* button, std::function<void()> click);
};

}  // namespace bs
