/*
 * Composes the shared shop pieces from UiKit's primitives. Panel assembles a hidden full-screen
 * root with shade, frame, header and body, and hands back the nodes a caller fills or wires; the
 * other methods place a label, card, button or coin amount by its centre under a given parent.
 * Callers rely on the child order and on the components set here, so changing a piece's structure
 * affects code that looks parts up.
 */
#include "menu/CoinShopLook.h"

#include <string>

#include "engine/app/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "ui/AnimShowUI.h"

namespace bs {

CoinShopLook::PanelParts CoinShopLook::Panel(Node* parent, const std::string& name, const std::string& title,
                                             Vec2 size) {
    PanelParts parts;
    Node* root = Fill(parent, name);
    auto* group = root->AddBehaviour<CanvasGroup>();
    group->blocksRaycasts = true;
    parts.root = root;

    // The shade is a touch target too, so presses beside the frame land on it and not on what lies
    // behind.
    Plate(Fill(root, "Shade"), outline.WithAlpha(0.6f))->raycastTarget = true;

    Node* frame = root->CreateChild("Frame");
    frame->size = size;
    Glass(frame)->raycastTarget = true;
    parts.frame = frame;

    // Header bar along the top: title at the left over a short magenta underline, the round
    // close button at the right.
    Node* header = frame->CreateChild("Header");
    header->anchorMin = {0, 0};
    header->anchorMax = {1, 0};
    header->pivot = {0.5f, 0};
    // The anchors span the frame's width, so the width of 0 adds nothing to it.
    header->size = {0, 96};
    HeaderBar(header, title, size.x, white.WithAlpha(0.95f), 88);

    Node* close = header->CreateChild("Close");
    close->anchorMin = close->anchorMax = {1, 0.5f};
    close->anchoredPosition = {-54, 0};
    close->size = {64, 64};
    parts.closeBtn = CloseButton(close);

    Node* body = frame->CreateChild("Body");
    // The 120 inset keeps the content clear of the 96 high header.
    RectLayout::Stretch(*body, 40, 120, 40, 30);
    parts.body = body;

    auto* show = root->AddBehaviour<AnimShowUI>();
    show->cg = group;
    show->rect = frame;
    root->SetActive(false);
    return parts;
}

Text* CoinShopLook::Label(Node* parent, const std::string& name, std::string text, float size,
                          Text::FontFace face, Color color, Vec2 pos, Vec2 box, Text::HAlign align) {
    // BestFit is applied to every label made here; a caller that needs a fixed text size turns it
    // off afterwards.
    return BestFit(Write(PlaceCentred(parent, name, pos, box), std::move(text), size, face, color, align));
}

Image* CoinShopLook::Card(Node* parent, const std::string& name, Vec2 pos, Vec2 size) {
    auto* img = Plate(PlaceCentred(parent, name, pos, size), Color::Hex(0x2A1A5A, 0.8f), 16);
    img->outlineWidth = 2;
    img->outlineColor = border.WithAlpha(0.7f);
    return img;
}

Button* CoinShopLook::WideButton(Node* parent, const std::string& name, const std::string& label, Vec2 pos,
                                 Vec2 size, Color color) {
    // The wide button skin, tinted; a plain pill when the picture is missing.
    Node* n = PlaceCentred(parent, name, pos, size);
    // Half the height as radius makes the ends round.
    Button* btn = UiKit::WideButton(n, color, color, size.y / 2);
    Label(n, "Label", label, size.y * 0.42f, Text::FontFace::Title, white, {0, 2}, size)->outlineWidth = 2;
    return btn;
}

Node* CoinShopLook::CoinAmount(Engine& engine, Node* parent, const std::string& name, int amount, Vec2 pos,
                               float height) {
    Node* n = PlaceCentred(parent, name, pos, {height * 4, height});
    // Child 0: the amount, right of the icon.
    Text* t = Label(n, "Amount", std::to_string(amount), height * 0.8f, Text::FontFace::Title, gold,
                    {height * 0.6f, 0}, {height * 2.8f, height}, Text::HAlign::Left);
    t->outlineWidth = 2;
    t->tabularDigits = true;
    auto* img = PlaceCentred(n, "Coin", {-height * 1.3f, 0}, {height, height})->AddBehaviour<Image>();
    img->picture = Assets::Of(engine).Picture("pict/coin.png");
    img->preserveAspect = true;
    return n;
}

}  // namespace bs
