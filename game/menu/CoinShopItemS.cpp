#include "menu/CoinShopItemS.h"

#include "engine/app/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menu/CoinShopLook.h"
#include "platform/InAppStore.h"

namespace bs {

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

    Node* coin = root->CreateChild("Coin");
    coin->anchoredPosition = {0, -100};
    coin->size = {150, 150};
    auto* coinImg = coin->AddBehaviour<Image>();
    coinImg->picture = Assets::Of(engine).Picture("pict/coin.png");
    coinImg->preserveAspect = true;

    Text* amount = CoinShopLook::Label(root, "Coins", std::to_string(pack.coins), 64, Text::FontFace::Title,
                                       CoinShopLook::gold, {0, 30}, {290, 76});
    amount->outlineWidth = 3;
    amount->tabularDigits = true;
    CoinShopLook::Label(root, "Title", pack.title, 30, Text::FontFace::Body, CoinShopLook::secondary, {0, 100},
                        {290, 44});
    Button* buy = CoinShopLook::WideButton(root, "Buy", pack.price, {0, 180}, {240, 70}, CoinShopLook::cyan);

    auto* item = root->AddBehaviour<CoinShopItemS>();
    item->productId = pack.productId;
    item->coins = pack.coins;
    item->buyBtn = buy;
    return item;
}

}  // namespace bs
