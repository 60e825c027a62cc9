/*
 * Builds and paints one dancer card of the shop. RegisterTemplate describes the card's node tree
 * once and wires the parts into the behaviour's pointers; the setters then fill in each instance
 * and skip parts that are null. Price, ownership and affordability are painted by separate calls,
 * and the price has to be set before ShowAffordable, which compares against it.
 */
#include "menu/CharaShopItemS.h"

#include <string>

#include "engine/app/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menu/CoinShopLook.h"

namespace bs {

void CharaShopItemS::SetName(const std::string& val) {
    if (nameT) nameT->text = val;
}

void CharaShopItemS::SetImg(std::shared_ptr<Texture> pict) {
    if (img) img->picture = std::move(pict);
}

// An owned dancer's card passes 0 here to lose its price display; ShowOwned does not touch
// priceCont.
void CharaShopItemS::SetPrice(int val) {
    if (val == 0) {
        if (priceCont) priceCont->SetActive(false);
        return;
    }
    price = val;
    if (!priceCont) return;
    if (Node* first = priceCont->Child(0))
        if (auto* t = first->Get<Text>()) t->text = std::to_string(val);
}

void CharaShopItemS::ShowOwned(bool owned) {
    if (buyBtn) buyBtn->node->SetActive(!owned);
    if (ownedMark) ownedMark->SetActive(owned);
    if (lockMark) lockMark->SetActive(!owned);
}

void CharaShopItemS::ShowAffordable(int balance) {
    // A repeated balance needs no repaint once there is a price. shownBalance starts at -1, so a
    // first balance of 0 or more is painted.
    if (!buyBtn || (balance == shownBalance && price > 0)) return;
    shownBalance = balance;
    const bool can = balance >= price;
    shownAffordable = can;
    if (auto* skin = buyBtn->node->Get<Image>())
        skin->color = can ? CoinShopLook::magenta : CoinShopLook::enteredGrey.WithAlpha(0.75f);
    if (Text* caption = buyBtn->node->GetInChildren<Text>()) {
        // With a price of 500 and a balance of 200 the caption reads "NEED 300 MORE"; an equal
        // balance already counts as enough.
        caption->text = can ? "BUY" : "NEED " + std::to_string(price - balance) + " MORE";
        caption->color = can ? CoinShopLook::white : CoinShopLook::secondary;
    }
}

std::string CharaShopItemS::BuyCaption() const {
    const Text* caption = buyBtn ? buyBtn->node->GetInChildren<Text>() : nullptr;
    return caption ? caption->text : std::string();
}

void CharaShopItemS::RegisterTemplate(Engine& engine) {
    if (engine.HasTemplate(templateName)) return;
    // The builder runs later, on instantiation, and holds the engine by reference, so the engine
    // must outlive the registration.
    engine.RegisterTemplate(templateName, [&engine](Node* parent) {
        Image* card = CoinShopLook::Card(parent, "CharaShopItem", {0, 0}, {320, 470});
        Node* root = card->node;

        Node* portrait = root->CreateChild("Portrait");
        portrait->anchoredPosition = {0, -80};
        portrait->size = {240, 240};
        auto* pict = portrait->AddBehaviour<Image>();
        pict->preserveAspect = true;

        Node* lock = portrait->CreateChild("Padlock");
        lock->anchoredPosition = {92, 92};
        lock->size = {64, 64};
        auto* lockImg = lock->AddBehaviour<Image>();
        lockImg->picture = Assets::Of(engine).Picture("pict/padlock.png");
        lockImg->preserveAspect = true;

        Text* name = CoinShopLook::Label(root, "Name", "", 40, Text::FontFace::Title, CoinShopLook::white,
                                         {0, 70}, {290, 50});
        name->outlineWidth = 2;
        Node* priceNode = CoinShopLook::CoinAmount(engine, root, "Price", 0, {0, 122}, 44);
        Button* buy =
            CoinShopLook::WideButton(root, "Buy", "BUY", {0, 190}, {240, 64}, CoinShopLook::magenta);
        Text* owned = CoinShopLook::Label(root, "Owned", "OWNED", 40, Text::FontFace::Title,
                                          CoinShopLook::lime, {0, 175}, {290, 60});
        // A new card starts in the look of a dancer for sale: padlock and button shown, "OWNED"
        // hidden until ShowOwned(true).
        owned->node->SetActive(false);

        auto* item = root->AddBehaviour<CharaShopItemS>();
        item->nameT = name;
        item->img = pict;
        item->priceCont = priceNode;
        item->buyBtn = buy;
        item->ownedMark = owned->node;
        item->lockMark = lock;
        return root;
    });
}

}  // namespace bs
