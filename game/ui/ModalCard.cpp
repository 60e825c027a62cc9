/*
 * Builds the skeleton of a full-screen dialog, a shade with a centred card over it, and writes
 * centred labels for it; the caller adds the rest through the returned root and card.
 */
#include "ui/ModalCard.h"

#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "ui/UiLook.h"

namespace bs {

ModalCard ModalCard::Build(Engine& engine, const char* name, float shadeAlpha, Vec2 cardSize,
                           float cardAlpha) {
    ModalCard m;
    m.root = UiLook::Fill(engine.Root(), name);
    m.root->AddBehaviour<CanvasGroup>()->blocksRaycasts = true;
    // Created before the card so that it is drawn beneath it; as a raycast target it catches the
    // touches that miss the card.
    UiLook::Plate(UiLook::Fill(m.root, "Shade"), UiLook::outline.WithAlpha(shadeAlpha))->raycastTarget = true;
    m.card = UiLook::PlaceCentred(m.root, "Card", {0, 0}, cardSize);
    UiLook::Glass(m.card)->color = UiLook::glass.WithAlpha(cardAlpha);
    return m;
}

Text* ModalCard::AddText(Node* parent, const char* name, std::string text, float size, Text::FontFace face,
                         Color color, Vec2 pos, Vec2 box, float outlineWidth) {
    return UiLook::Write(UiLook::PlaceCentred(parent, name, pos, box), std::move(text), size, face, color,
                         Text::HAlign::Center, outlineWidth);
}

}  // namespace bs
