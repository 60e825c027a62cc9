#pragma once
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/Text.h"

namespace bs {

class Image;
class Node;

// The game's palette and the smallest pieces every screen is drawn from. It sits in the
// engine layer so the platform's own overlays share it; the menus' larger pieces (skinned
// buttons, panels) build on it in UiKit.
class UiLook {
public:
    static constexpr Color backgroundTop = Color::Hex(0x140A2E);
    static constexpr Color backgroundBottom = Color::Hex(0x2B1656);
    static constexpr Color glass = Color::Hex(0x1A0F38, 0.85f);
    static constexpr Color border = Color::Hex(0x6C4BD8);
    static constexpr Color magenta = Color::Hex(0xFF3CAC);
    static constexpr Color cyan = Color::Hex(0x2BD2FF);
    static constexpr Color lime = Color::Hex(0x7CFF6B);
    static constexpr Color gold = Color::Hex(0xFFD23F);
    static constexpr Color violet = Color::Hex(0x9B6BFF);
    static constexpr Color enteredGrey = Color::Hex(0x6E6A80);
    static constexpr Color missGrey = Color::Hex(0x8C8799);
    static constexpr Color white = Color::Hex(0xFFFFFF);
    static constexpr Color secondary = Color::Hex(0xB9B3D6);
    // The text outline; also the dark text on bright badges and the dimmed layers.
    static constexpr Color outline = Color::Hex(0x0B0620);

    // A child placed by its top-left corner from its parent's top-left corner.
    static Node* Place(Node* parent, std::string name, Vec2 topLeft, Vec2 size);
    // A child whose centre sits at offset from its parent's centre.
    static Node* PlaceCentred(Node* parent, std::string name, Vec2 offset, Vec2 size);
    // A child stretched over its parent.
    static Node* Fill(Node* parent, std::string name);

    // The indigo background, top to bottom, over the whole parent.
    static Image* Background(Node* parent, std::string name);
    // A glass plate on n: the panels' fill and border.
    static Image* Glass(Node* n, float radius = 24);
    // A flat plate of one colour on n.
    static Image* Plate(Node* n, Color color, float radius = 0);

    // Text on n; no outline unless asked.
    static Text* Write(Node* n, std::string text, float size, Text::FontFace face, Color color,
                       Text::HAlign align = Text::HAlign::Center, float outlineWidth = 0);
    // Lets t shrink down to half its size to fit its box.
    static Text* BestFit(Text* t);
    // A label placed by its top-left corner that shrinks to fit its box, as the menus write them.
    static Text* Label(Node* parent, std::string name, std::string text, float size, Text::FontFace face,
                       Color color, Vec2 topLeft, Vec2 box, Text::HAlign align = Text::HAlign::Left);
};

}  // namespace bs
