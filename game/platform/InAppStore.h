#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace bs {

// One coin pack the shop's coin page sells for real money.
struct CoinPack {
    std::string productId;
    std::string title;
    int coins = 0;
    std::string price;  // the store's display price, e.g. "$0.99"
};

// The platform's in-app store as the game uses it: the coin packs on sale, and a purchase that
// the store runs (payment, confirmation) and reports once completed with the pack's coin
// amount. One per engine, reached with Of(engine); a real store is added as an engine system
// before anything asks, otherwise the local provider (InAppStoreLocal) is made on first use
// with the packs of the content file coinpacks.json.
class InAppStore : public EngineSystem {
public:
    static constexpr const char* packsFile = "coinpacks.json";

    static InAppStore& Of(Engine& engine);

    virtual const std::vector<CoinPack>& Packs() const = 0;
    // Starts buying a pack. onPurchased(coins) runs on the main thread once the purchase has
    // completed; a cancelled, refused or unknown purchase never calls it.
    virtual void Purchase(const std::string& productId, std::function<void(int coins)> onPurchased) = 0;

    // {"packs":[{"productId":"…","title":"…","coins":500,"price":"$0.99"}, …]}. False, with the
    // reason naming the file in `error`, when the text is missing or malformed or a pack has no
    // product id or a coin amount below 1.
    static bool LoadPacks(const std::filesystem::path& file, std::vector<CoinPack>& packs,
                          std::string& error);
    static bool ParsePacks(const std::string& text, const std::string& source, std::vector<CoinPack>& packs,
                           std::string& error);
};

}  // namespace bs
