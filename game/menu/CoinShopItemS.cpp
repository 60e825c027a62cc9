/*
 * Builds the card of one coin pack: a glow, a pile of coins sized by the pack, the amount, the
 * title and a button showing the price. Build returns the behaviour with product id, coin count
 * and button filled in; it adds no listener, so pressing the button is left to the caller to wire.
 */
#include "menu/CoinShopItemS.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menu/CoinShopLook.h"
#include "platform/InAppStore.h"

namespace bs {

// The square root makes the pile grow ever more slowly. The upper limit of 10 is what the rows in
// Build can hold, 4 + 3 + 2 + 1, and is reached in full at 12500 coins; a pack of 0 still shows
// one coin.
int CoinShopItemS::PileSize(int coins) {
    // One coin per few hundred at first, fewer per coin as the packs grow: 500 shows 2, 7000 shows 7.
    return std::clamp(static_cast<int>(std::lround(std::sqrt(coins / 125.0))), 1, 10);
}

CoinShopItemS* CoinShopItemS::Build(Engine& engine, Node* parent, const CoinPack& pack, Vec2 pos) {
    Image* card = CoinShopLook::Card(parent, "CoinPack_" + pack.productId, pos, {320, 470});
    Node* root = card->node;

    Node* glow = root->CreateChild("Glow");
    glow->anchoredPosition = {0, -100};
    glow->size = {260, 260};
    auto* glowImg = glow->AddBehaviour<Image>();
    glowImg->picture = Assets::Of(engine).Picture("pict/glow.png");
    glowImg->color = Color::Hex(0xFFD23F, 0.45f);
    glowImg->additive = true;

    // A pile that grows with the pack: rows of coins from the bottom up, each row one shorter.
    Node* pile = root->CreateChild("Pile");
    pile->anchoredPosition = {0, -128};
    pile->size = {260, 200};
    const int count = PileSize(pack.coins);
    const auto picture = Assets::Of(engine).Picture("pict/coin.png");
    constexpr float coinSize = 86, across = 58, up = 38;
    int placed = 0;
    // Seven coins give a full row of 4 and a row of 3; six give 4 and 2, since the last row takes
    // what is left.
    for (int rowLength = 4, row = 0; placed < count && rowLength > 0; --rowLength, ++row) {
        const int inRow = std::min(rowLength, count - placed);
        for (int k = 0; k < inRow; ++k, ++placed) {
            Node* coin = pile->CreateChild("Coin");
            // Centres each row on its own length: four coins sit at -87, -29, 29 and 87, three at
            // -58, 0 and 58. The steps are smaller than a coin, so neighbours overlap.
            coin->anchoredPosition = {(static_cast<float>(k) - (inRow - 1) / 2.0f) * across,
                                      60 - static_cast<float>(row) * up};
            coin->size = {coinSize, coinSize};
            auto* coinImg = coin->AddBehaviour<Image>();
            coinImg->picture = picture;
            coinImg->preserveAspect = true;
        }
    }

    Text* amount = CoinShopLook::Label(root, "Coins", std::to_string(pack.coins), 64, Text::FontFace::Title,
                                       CoinShopLook::gold, {0, 30}, {290, 76});
    amount->outlineWidth = 3;
    amount->tabularDigits = true;
    CoinShopLook::Label(root, "Title", pack.title, 30, Text::FontFace::Body, CoinShopLook::secondary,
                        {0, 100}, {290, 44});
    Button* buy = CoinShopLook::WideButton(root, "Buy", pack.price, {0, 180}, {240, 70}, CoinShopLook::cyan);

    auto* item = root->AddBehaviour<CoinShopItemS>();
    item->productId = pack.productId;
    item->coins = pack.coins;
    item->buyBtn = buy;
    return item;
}

}  // namespace bs
