#include "startup/StartupLook.h"

#include "platform/Assets.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Node.h"

namespace bs {

Node* StartupLook::Fill(Node* parent, const char* name) {
    Node* n = parent->CreateChild(name);
    n->anchorMin = {0, 0};
    n->anchorMax = {1, 1};
    n->size = {0, 0};
    return n;
}

Image* StartupLook::Background(Node* parent, const char* name) {
    auto* img = Fill(parent, name)->AddBehaviour<Image>();
    img->gradient = true;
    img->gradientTop = Color::Hex(0x140A2E);
    img->gradientBottom = Color::Hex(0x2B1656);
    return img;
}

Image* StartupLook::Glass(Node* parent, const char* name, Vec2 pos, Vec2 size) {
    Node* n = parent->CreateChild(name);
    n->anchoredPosition = pos;
    n->size = size;
    auto* img = n->AddBehaviour<Image>();
    img->color = Color::Hex(0x1A0F38);
    img->color.a = 0.85f;
    img->cornerRadius = 24;
    img->outlineWidth = 2;
    img->outlineColor = Color::Hex(0x6C4BD8);
    return img;
}

Text* StartupLook::Label(Node* parent, const char* name, std::string text, float fontSize, Text::FontFace face,
                         uint32_t color, Vec2 pos, Vec2 size) {
    Node* n = parent->CreateChild(name);
    n->anchoredPosition = pos;
    n->size = size;
    auto* t = n->AddBehaviour<Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->font = face;
    t->color = Color::Hex(color);
    t->outlineWidth = 3;
    return t;
}

Button* StartupLook::WideButton(Node* parent, const char* name, std::string caption, Vec2 pos, Vec2 size) {
    Node* n = parent->CreateChild(name);
    n->anchoredPosition = pos;
    n->size = size;
    auto* img = n->AddBehaviour<Image>();
    img->picture = Assets::Of(n->GetEngine()).Picture("pict/button_wide.png");
    if (img->picture) {
        img->border = {40, 40, 40, 40};
    } else {
        img->color = Color::Hex(magenta);
        img->cornerRadius = 28;
    }
    auto* button = n->AddBehaviour<Button>();
    Text* t = Label(n, "Caption", std::move(caption), size.y * 0.42f, Text::FontFace::Title, textColor, {0, 0}, size);
    t->node->anchorMin = {0, 0};
    t->node->anchorMax = {1, 1};
    t->node->size = {0, 0};
    return button;
}

void StartupLook::KeepAboveScene(Node* root) {
    Node* top = root->Parent();
    if (!top) return;
    for (int i = top->ChildCount() - 1; i > root->SiblingIndex(); --i) {
        if (!top->Child(i)->SurvivesSceneLoads()) {
            root->SetSiblingIndex(static_cast<int>(top->ChildCount()) - 1);
            return;
        }
    }
}

}  // namespace bs
