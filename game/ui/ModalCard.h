#pragma once
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/Text.h"

namespace bs {

class Engine;
class Node;

// A glass card over a dimmed screen that takes every touch: the shape the platform's own full-screen
// stand-ins (the local advert, the local store's confirmation) share.
struct ModalCard {
    Node* root = nullptr;  // stretched over the canvas, with a touch-taking group
    Node* card = nullptr;  // the glass card at the centre

    // Call inside a build scope, so the behaviours added next wake with their fields set.
    static ModalCard Build(Engine& engine, const char* name, float shadeAlpha, Vec2 cardSize,
                           float cardAlpha);
    // A label under parent at pos (anchored position) in a box of that size.
    static Text* AddText(Node* parent, const char* name, std::string text, float size, Text::FontFace face,
                         Color color, Vec2 pos, Vec2 box, float outlineWidth = 0);
};

}  // namespace bs
