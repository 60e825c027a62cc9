#pragma once
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/Text.h"
#include "ui/UiKit.h"

namespace bs {

class Button;
class Engine;
class Image;
class Node;

// The pieces the shop, coupon, free-coin and leaderboard panels are built from, on the kit: a
// glass panel over a shade with a header bar, its title and a round close button; glass cards
// with a 16 px radius; wide pill buttons; prices with the coin icon. Labels here are placed by
// their centre.
class CoinShopLook : public UiKit {
public:
    // What Panel builds: the panel's root (full screen, takes every touch, starts hidden), the
    // glass frame that pops in, the area under the header, and the close button.
    struct PanelParts {
        Node* root = nullptr;
        Node* frame = nullptr;
        Node* body = nullptr;
        Button* closeBtn = nullptr;
    };
    // The root carries a CanvasGroup and AnimShowUI (fade and pop of the frame on every show).
    static PanelParts Panel(Node* parent, const std::string& name, const std::string& title, Vec2 size);

    static Text* Label(Node* parent, const std::string& name, std::string text, float size,
                       Text::FontFace face, Color color, Vec2 pos, Vec2 box,
                       Text::HAlign align = Text::HAlign::Center);
    // A glass card (radius 16, thin violet edge).
    static Image* Card(Node* parent, const std::string& name, Vec2 pos, Vec2 size);
    // A pill button with a centred title-face label.
    static Button* WideButton(Node* parent, const std::string& name, const std::string& label, Vec2 pos,
                              Vec2 size, Color color);
    // The coin icon and an amount: the returned node's first child holds the amount's Text, so
    // a price display can be found as "its first child holds the price text".
    static Node* CoinAmount(Engine& engine, Node* parent, const std::string& name, int amount, Vec2 pos,
                            float height);
};

}  // namespace bs
