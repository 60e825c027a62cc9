#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/InAppStore.h"
#include "platform/InAppStoreOverlay.h"

namespace bs {

// The in-app store for a machine without a store: no money moves. A purchase shows a
// confirmation overlay over everything ("Buy 500 coins for $0.99?"); confirming completes the
// purchase and reports the pack's coins, cancelling ends it without a report. One purchase at a
// time: a purchase asked for while one is on screen is ignored.
class InAppStoreLocal : public InAppStore {
public:
    InAppStoreLocal(Engine& engine, std::vector<CoinPack> packs) : engine(engine), packs(std::move(packs)) {}

    const std::vector<CoinPack>& Packs() const override { return packs; }
    void Purchase(const std::string& productId, std::function<void(int coins)> onPurchased) override;

    // The confirmation on screen, or null.
    InAppStoreOverlay* Showing() const;

private:
    Engine& engine;
    std::vector<CoinPack> packs;
    InAppStoreOverlay* showing = nullptr;
    std::weak_ptr<const bool> showingLife;
};

}  // namespace bs
