/*
 * Builds the confirmation sheet for one pack and turns its two buttons into a single outcome.
 * Build fills in the overlay's fields, Awake connects the buttons to the click methods, and both
 * clicks end in Finish. The finished flag lets just one click through, and a confirmed purchase
 * reports the pack's coins after the sheet's node has been told to go.
 */
#include "platform/InAppStoreOverlay.h"

#include <fmt/format.h>

#include <utility>

#include "engine/app/Assets.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"
#include "ui/ModalCard.h"

namespace bs {

namespace {

Button* AddButton(Node* parent, const char* name, const char* label, Color color, Vec2 pos) {
    Node* n = parent->CreateChild(name);
    n->anchoredPosition = pos;
    n->size = {360, 96};
    auto* img = n->AddBehaviour<Image>();
    img->color = color;
    // Half the height of 96, which makes the short ends full half circles.
    img->cornerRadius = 48;
    auto* btn = n->AddBehaviour<Button>();
    ModalCard::AddText(n, "Label", label, 40, Text::FontFace::Title, Color::Hex(0xFFFFFF), {0, 0}, {360, 96});
    return btn;
}

}  // namespace

InAppStoreOverlay* InAppStoreOverlay::Build(Engine& engine, const CoinPack& pack,
                                            std::function<void(int coins)> onPurchased) {
    Engine::BuildScope scope(engine);
    const ModalCard modal = ModalCard::Build(engine, "InAppStoreOverlay", 0.8f, {900, 520}, 0.95f);
    Node* root = modal.root;
    Node* card = modal.card;

    auto* overlay = root->AddBehaviour<InAppStoreOverlay>();
    overlay->pack = pack;
    overlay->onPurchased = std::move(onPurchased);
    ModalCard::AddText(card, "Title", "CONFIRM PURCHASE", 52, Text::FontFace::Title, Color::Hex(0xFFFFFF),
                       {0, -190}, {840, 70});
    Node* coin = card->CreateChild("Coin");
    coin->anchoredPosition = {0, -70};
    coin->size = {110, 110};
    auto* coinImg = coin->AddBehaviour<Image>();
    coinImg->picture = Assets::Of(engine).Picture("pict/coin.png");
    coinImg->preserveAspect = true;
    overlay->messageT =
        ModalCard::AddText(card, "Message", fmt::format("Buy {} coins for {}?", pack.coins, pack.price), 40,
                           Text::FontFace::Body, Color::Hex(0xB9B3D6), {0, 50}, {840, 100});
    // The buttons are 360 wide and sit 200 to either side, which leaves a gap of 40 between them.
    overlay->confirmBtn = AddButton(card, "Confirm", "BUY", Color::Hex(0xFF3CAC), {-200, 180});
    overlay->cancelBtn = AddButton(card, "Cancel", "CANCEL", Color::Hex(0x6C4BD8), {200, 180});
    overlay->cancelBtn->keyAction = "back";
    return overlay;
}

void InAppStoreOverlay::Awake() {
    // Build must have set both buttons before this runs; a null one gets no listener.
    if (confirmBtn) confirmBtn->AddListener([this] { ClickConfirm(); });
    if (cancelBtn) cancelBtn->AddListener([this] { ClickCancel(); });
}

void InAppStoreOverlay::ClickConfirm() {
    if (!finished) Finish(true);
}

void InAppStoreOverlay::ClickCancel() {
    if (!finished) Finish(false);
}

void InAppStoreOverlay::Finish(bool purchased) {
    // Set before the report, so InAppStoreLocal no longer counts this sheet as showing and the
    // callback can start another purchase.
    finished = true;
    node->Destroy();
    // The report runs last: it may start a backend call or close the shop.
    if (purchased && onPurchased) {
        // The member is emptied before the call, so the callback cannot be run from it twice.
        auto done = std::exchange(onPurchased, nullptr);
        done(pack.coins);
    }
}

}  // namespace bs
