/*
 * Looks up the asked-for pack and opens its payment sheet, keeping the sheet's life token for
 * Showing().
 */
#include "platform/InAppStoreLocal.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace bs {

InAppStoreOverlay* InAppStoreLocal::Showing() const {
    // The token goes first, so a destroyed sheet is not followed.
    return showingLife.expired() || !showing || showing->IsFinished() ? nullptr : showing;
}

void InAppStoreLocal::Purchase(const std::string& productId, std::function<void(int coins)> onPurchased) {
    if (Showing()) return;
    // If two packs share a productId, the first one is sold.
    auto it =
        std::find_if(packs.begin(), packs.end(), [&](const CoinPack& p) { return p.productId == productId; });
    if (it == packs.end()) {
        Log::Warn("in-app store: no pack {}", productId);
        return;
    }
    showing = InAppStoreOverlay::Build(engine, *it, std::move(onPurchased));
    showingLife = showing->Life();
}

}  // namespace bs
