#pragma once
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace bs {

class Button;
class Engine;
class Node;
struct CoinPack;

// One coin pack of the shop's coin page: a pile of coins that grows with the pack, the amount, the pack's
// name and a button with the store's price. The in-app store runs the purchase; the shop only hears of it
// once it has completed.
class CoinShopItemS : public Behaviour {
public:
    std::string productId;
    int coins = 0;
    Button* buyBtn = nullptr;

    // How many coins the pack's pile shows: more for a bigger pack, 1 to 10.
    static int PileSize(int coins);
    // A 320x470 glass card for the pack under parent.
    static CoinShopItemS* Build(Engine& engine, Node* parent, const CoinPack& pack, Vec2 pos);
};

}  // namespace bs
