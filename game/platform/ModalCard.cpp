/*
 * Builds the common frame of a modal screen: a stretched root that blocks raycasts, a tinted shade
 * across it and an outlined card of the given size. Callers get the root for their own behaviour
 * and the card as the parent for content, which AddText and their own nodes fill.
 */
#include "platform/ModalCard.h"

#include <utility>

#include "platform/CanvasGroup.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/RectLayout.h"

namespace bs {

ModalCard ModalCard::Build(Engine& engine, const char* name, float shadeAlpha, Vec2 cardSize,
                           float cardAlpha) {
    ModalCard m;
    m.root = engine.CreateNode(name);
    RectLayout::Stretch(*m.root);
    m.root->AddBehaviour<CanvasGroup>()->blocksRaycasts = true;

    Node* shade = m.root->CreateChild("Shade");
    RectLayout::Stretch(*shade);
    auto* shadeImg = shade->AddBehaviour<Image>();
    shadeImg->color = Color::Hex(0x0B0620, shadeAlpha);
    // The shade covers the area around the card, so presses there land on it.
    shadeImg->raycastTarget = true;

    m.card = m.root->CreateChild("Card");
    m.card->size = cardSize;
    auto* cardImg = m.card->AddBehaviour<Image>();
    cardImg->color = Color::Hex(0x1A0F38, cardAlpha);
    cardImg->cornerRadius = 24;
    cardImg->outlineWidth = 2;
    cardImg->outlineColor = Color::Hex(0x6C4BD8);
    return m;
}

// The text is set once here; the returned pointer lets a caller change it later.
Text* ModalCard::AddText(Node* parent, const char* name, std::string text, float size, Text::FontFace face,
                         Color color, Vec2 pos, Vec2 box, float outlineWidth) {
    Node* n = parent->CreateChild(name);
    n->anchoredPosition = pos;
    n->size = box;
    auto* t = n->AddBehaviour<Text>();
    t->text = std::move(text);
    t->fontSize = size;
    t->font = face;
    t->color = color;
    t->outlineWidth = outlineWidth;
    return t;
}

}  // namespace bs
