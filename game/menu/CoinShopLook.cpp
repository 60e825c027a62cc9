#include "menu/CoinShopLook.h"

#include <string>

#include "platform/Assets.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Node.h"
#include "platform/RectLayout.h"
#include "ui/AnimShowUI.h"

namespace bs {

CoinShopLook::PanelParts CoinShopLook::Panel(Node* parent, const std::string& name, const std::string& title,
                                             Vec2 size) {
    PanelParts parts;
    Node* root = parent->GetEngine().CreateNode(name, parent);
    RectLayout::Stretch(*root);
    auto* group = root->AddBehaviour<CanvasGroup>();
    group->blocksRaycasts = true;
    parts.root = root;

    Node* shade = root->CreateChild("Shade");
    RectLayout::Stretch(*shade);
    auto* shadeImg = shade->AddBehaviour<Image>();
    shadeImg->color = Color::Hex(0x0B0620, 0.6f);
    shadeImg->raycastTarget = true;

    Node* frame = root->CreateChild("Frame");
    frame->size = size;
    auto* frameImg = frame->AddBehaviour<Image>();
    frameImg->color = glass;
    frameImg->cornerRadius = 24;
    frameImg->outlineWidth = 2;
    frameImg->outlineColor = border;
    frameImg->raycastTarget = true;
    parts.frame = frame;

    // Header bar along the top: title at the left over a short magenta underline, the round
    // close button at the right.
    Node* header = frame->CreateChild("Header");
    header->anchorMin = {0, 0};
    header->anchorMax = {1, 0};
    header->pivot = {0.5f, 0};
    header->size = {0, 96};
    auto* headerImg = header->AddBehaviour<Image>();
    headerImg->gradient = true;
    headerImg->color = Color::Hex(0xFFFFFF, 0.95f);
    headerImg->gradientTop = Color::Hex(0x3A1F78);
    headerImg->gradientBottom = Color::Hex(0x241250);
    headerImg->cornerRadius = 24;
    Text* titleT = Label(header, "Title", title, 48, Text::FontFace::Title, white, {0, 0}, {size.x - 200, 68},
                         Text::HAlign::Left);
    titleT->node->anchorMin = titleT->node->anchorMax = {0, 0};
    titleT->node->pivot = {0, 0};
    titleT->node->anchoredPosition = {36, 14};
    Node* underline = header->CreateChild("Underline");
    underline->anchorMin = underline->anchorMax = {0, 0};
    underline->pivot = {0, 0};
    underline->anchoredPosition = {36, 86};
    underline->size = {120, 4};
    auto* underlineImg = underline->AddBehaviour<Image>();
    underlineImg->color = magenta;
    underlineImg->cornerRadius = 2;

    Node* close = header->CreateChild("Close");
    close->anchorMin = close->anchorMax = {1, 0.5f};
    close->anchoredPosition = {-54, 0};
    close->size = {64, 64};
    auto* closeImg = close->AddBehaviour<Image>();
    closeImg->color = magenta;
    closeImg->cornerRadius = 32;
    closeImg->outlineWidth = 2;
    closeImg->outlineColor = Color::Hex(0xFFFFFF, 0.6f);
    parts.closeBtn = close->AddBehaviour<Button>();
    Label(close, "X", "X", 34, Text::FontFace::Title, white, {0, 0}, {64, 64});

    Node* body = frame->CreateChild("Body");
    RectLayout::Stretch(*body, 40, 120, 40, 30);
    parts.body = body;

    auto* show = root->AddBehaviour<AnimShowUI>();
    show->cg = group;
    show->rect = frame;
    root->SetActive(false);
    return parts;
}

Text* CoinShopLook::Label(Node* parent, const std::string& name, std::string text, float size, Text::FontFace face,
                          Color color, Vec2 pos, Vec2 box, Text::HAlign align) {
    Node* n = parent->CreateChild(name);
    n->anchoredPosition = pos;
    n->size = box;
    auto* t = n->AddBehaviour<Text>();
    t->text = std::move(text);
    t->fontSize = size;
    t->font = face;
    t->color = color;
    t->hAlign = align;
    t->bestFit = true;
    t->minFontSize = size * 0.5f;
    return t;
}

Image* CoinShopLook::Card(Node* parent, const std::string& name, Vec2 pos, Vec2 size) {
    Node* n = parent->CreateChild(name);
    n->anchoredPosition = pos;
    n->size = size;
    auto* img = n->AddBehaviour<Image>();
    img->color = Color::Hex(0x2A1A5A, 0.8f);
    img->cornerRadius = 16;
    img->outlineWidth = 2;
    img->outlineColor = Color::Hex(0x6C4BD8, 0.7f);
    return img;
}

Button* CoinShopLook::WideButton(Node* parent, const std::string& name, const std::string& label, Vec2 pos,
                                 Vec2 size, Color color) {
    Node* n = parent->CreateChild(name);
    n->anchoredPosition = pos;
    n->size = size;
    // The wide button skin, tinted; a plain pill when the picture is missing.
    auto* img = n->AddBehaviour<Image>();
    img->picture = Assets::Of(parent->GetEngine()).Picture("pict/button_wide.png");
    if (img->picture)
        img->border = {40, 40, 40, 40};
    else
        img->cornerRadius = size.y / 2;
    img->color = color;
    auto* btn = n->AddBehaviour<Button>();
    Text* t = Label(n, "Label", label, size.y * 0.42f, Text::FontFace::Title, white, {0, 2}, size);
    t->outlineWidth = 2;
    return btn;
}

Node* CoinShopLook::CoinAmount(Engine& engine, Node* parent, const std::string& name, int amount, Vec2 pos,
                               float height) {
    Node* n = parent->CreateChild(name);
    n->anchoredPosition = pos;
    n->size = {height * 4, height};
    // Child 0: the amount, right of the icon.
    Text* t = Label(n, "Amount", std::to_string(amount), height * 0.8f, Text::FontFace::Title, gold,
                    {height * 0.6f, 0}, {height * 2.8f, height}, Text::HAlign::Left);
    t->outlineWidth = 2;
    t->tabularDigits = true;
    Node* icon = n->CreateChild("Coin");
    icon->anchoredPosition = {-height * 1.3f, 0};
    icon->size = {height, height};
    auto* img = icon->AddBehaviour<Image>();
    img->picture = Assets::Of(engine).Picture("pict/coin.png");
    img->preserveAspect = true;
    return n;
}

}  // namespace bs
