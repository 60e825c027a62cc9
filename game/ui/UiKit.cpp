/*
 * Assembles menu pieces by adding behaviours to nodes, drawing on the palette and plates inherited
 * from UiLook. MakePanel combines the others: it lays a dimmed layer over the canvas, puts a glass
 * box on it and fills the box with a header, an optional close button and an empty body. The
 * functions keep no state; callers hold the returned pointers, add the content and attach their
 * actions with OnClick.
 */
#include "ui/UiKit.h"

#include <utility>

#include "engine/app/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollView.h"
#include "ui/AnimShowUI.h"

namespace bs {

Button* UiKit::WideButton(Node* n, Color tint, Color plainColor, float plainRadius) {
    auto* img = n->AddBehaviour<Image>();
    // The picture decides the look: tint colours the picture, while plainColor and plainRadius
    // count only when there is none.
    img->picture = Assets::Of(n->GetEngine()).Picture("pict/button_wide.png");
    if (img->picture) {
        img->border = {40, 40, 40, 40};
        img->color = tint;
    } else {
        img->cornerRadius = plainRadius;
        img->color = plainColor;
    }
    return n->AddBehaviour<Button>();
}

UiKit::Panel UiKit::MakePanel(Node* canvas, std::string name, const std::string& title, Vec2 size,
                              bool withClose) {
    Panel p;
    p.root = Fill(canvas, std::move(name));
    auto* group = p.root->AddBehaviour<CanvasGroup>();
    group->blocksRaycasts = true;
    Plate(p.root, outline.WithAlpha(0.6f))->raycastTarget = true;

    p.box = p.root->CreateChild("Box");
    p.box->size = size;
    Glass(p.box);
    // The fade covers the whole layer but only the box grows, so the dimming never shrinks away
    // from the screen edges. Activating root later triggers AnimShowUI's OnEnable, which replays
    // the pop-in.
    auto* pop = p.root->AddBehaviour<AnimShowUI>();
    pop->cg = group;
    pop->rect = p.box;

    Node* header = Place(p.box, "Header", {0, 0}, {size.x, 96});
    HeaderBar(header, title, size.x, white.WithAlpha(0.95f), 88);
    // Without a close button p.close stays null, which OnClick accepts. The 64 button sits 16 from
    // the top and bottom of the 96 header and 22 from its right edge.
    if (withClose) {
        p.close = CloseButton(Place(header, "Close", {size.x - 86, 16}, {64, 64}));
        p.close->keyAction.clear();
    }
    // A 1200 by 800 box gets a 1120 by 650 body: 40 free on each side, 24 below the header and 30
    // at the bottom.
    p.body = Place(p.box, "Body", {40, 120}, {size.x - 80, size.y - 150});
    p.root->SetActive(false);
    return p;
}

void UiKit::HeaderBar(Node* header, const std::string& title, float width, Color tint, float underlineY) {
    auto* bar = Plate(header, tint, 24);
    bar->gradient = true;
    bar->gradientTop = Color::Hex(0x3A1F78);
    bar->gradientBottom = Color::Hex(0x241250);
    // The title ends at width - 164, clear of MakePanel's close button, which starts at width -
    // 86.
    Label(header, "Title", title, 48, Text::FontFace::Title, white, {36, 14}, {width - 200, 68});
    Plate(Place(header, "Underline", {36, underlineY}, {120, 4}), magenta, 2);
}

ScrollView* UiKit::ScrollList(Node* parent, std::string name, std::string contentName, Vec2 topLeft,
                              Vec2 size, bool horizontal) {
    Node* viewport = Place(parent, std::move(name), topLeft, size);
    Node* content = Place(viewport, std::move(contentName), {0, 0}, size);
    // The frame over the selected item goes over the items, the indicator over everything.
    Node* marker = Place(viewport, "Selection", {0, 0}, {10, 10});
    // A faint fill with a solid outline marks the item without hiding it. Marker and bar both
    // start hidden and are handed to the ScrollView below.
    auto* frame = Plate(marker, cyan.WithAlpha(0.08f), 16);
    frame->outlineWidth = 3;
    frame->outlineColor = cyan;
    marker->SetActive(false);
    Node* bar = Place(viewport, "Bar", {0, 0}, horizontal ? Vec2{48, 6} : Vec2{6, 48});
    Plate(bar, violet.WithAlpha(0.8f), 3);
    bar->SetActive(false);

    auto* view = viewport->AddBehaviour<ScrollView>();
    view->content = content;
    view->bar = bar;
    view->selectionMarker = marker;
    view->axis = horizontal ? ScrollView::Axis::Horizontal : ScrollView::Axis::Vertical;
    return view;
}

Button* UiKit::CloseButton(Node* n) {
    // Radius 32 gives a disc only on a 64 by 64 node, so the caller must size n that way.
    auto* img = Plate(n, magenta, 32);
    img->outlineWidth = 2;
    img->outlineColor = white.WithAlpha(0.6f);
    auto* button = n->AddBehaviour<Button>();
    Label(n, "X", "X", 34, Text::FontFace::Title, white, {0, 0}, {64, 64}, Text::HAlign::Center);
    return button;
}

void UiKit::OnClick(Button* button, std::function<void()> click) {
    if (!button) return;
    // This also drops listeners that other code added to the button.
    button->RemoveAllListeners();
    button->AddListener(std::move(click));
}

}  // namespace bs
