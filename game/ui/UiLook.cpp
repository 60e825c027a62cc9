/*
 * Creates child nodes under one of three layouts and puts images or text on them. The layout
 * helpers return the node and the drawing helpers return the behaviour they added, so calls nest
 * and callers can still change a colour or an outline afterwards.
 */
#include "ui/UiLook.h"

#include <utility>

#include "engine/core/Node.h"
#include "engine/ui/Image.h"

namespace bs {

Node* UiLook::Place(Node* parent, std::string name, Vec2 topLeft, Vec2 size) {
    Node* n = parent->CreateChild(std::move(name));
    // Anchors and pivot share the top-left corner, so anchoredPosition is the distance between the
    // two corners.
    n->anchorMin = n->anchorMax = {0, 0};
    n->pivot = {0, 0};
    n->anchoredPosition = topLeft;
    n->size = size;
    return n;
}

Node* UiLook::PlaceCentred(Node* parent, std::string name, Vec2 offset, Vec2 size) {
    Node* n = parent->CreateChild(std::move(name));
    // Anchors and pivot keep the node's defaults here, so the centring depends on those.
    n->anchoredPosition = offset;
    n->size = size;
    return n;
}

Node* UiLook::Fill(Node* parent, std::string name) {
    Node* n = parent->CreateChild(std::move(name));
    n->anchorMin = {0, 0};
    n->anchorMax = {1, 1};
    n->anchoredPosition = {0, 0};
    // With the anchors at opposite corners, size is added to the parent's, so zero means an exact
    // fit that follows it.
    n->size = {0, 0};
    return n;
}

Image* UiLook::Background(Node* parent, std::string name) {
    auto* img = Fill(parent, std::move(name))->AddBehaviour<Image>();
    img->gradient = true;
    img->gradientTop = backgroundTop;
    img->gradientBottom = backgroundBottom;
    return img;
}

Image* UiLook::Glass(Node* n, float radius) {
    auto* img = n->AddBehaviour<Image>();
    img->color = glass;
    img->cornerRadius = radius;
    img->outlineWidth = 2;
    img->outlineColor = border;
    return img;
}

Image* UiLook::Plate(Node* n, Color color, float radius) {
    auto* img = n->AddBehaviour<Image>();
    img->color = color;
    img->cornerRadius = radius;
    return img;
}

Text* UiLook::Write(Node* n, std::string text, float size, Text::FontFace face, Color color,
                    Text::HAlign align, float outlineWidth) {
    auto* t = n->AddBehaviour<Text>();
    t->text = std::move(text);
    t->fontSize = size;
    t->font = face;
    t->color = color;
    t->hAlign = align;
    t->outlineWidth = outlineWidth;
    return t;
}

Text* UiLook::BestFit(Text* t) {
    t->bestFit = true;
    // Taken from the current fontSize, so that must be set first: 48 gives a floor of 24.
    t->minFontSize = t->fontSize * 0.5f;
    return t;
}

Text* UiLook::Label(Node* parent, std::string name, std::string text, float size, Text::FontFace face,
                    Color color, Vec2 topLeft, Vec2 box, Text::HAlign align) {
    return BestFit(
        Write(Place(parent, std::move(name), topLeft, box), std::move(text), size, face, color, align));
}

}  // namespace bs
