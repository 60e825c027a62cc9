#pragma once
#include "protocol/GetStoreItems.h"
#include "protocol/PurchaseItem.h"
#include "services/backend/BackendContext.h"

namespace bs {

// The stores: their items with prices, and purchases for coins.
class Shop {
public:
    static GetStoreItems::Answer Items(BackendContext& ctx, const GetStoreItems::Request& q);
    // One transaction: the store's price must equal the price sent, the balance must cover it;
    // then the coins are debited (with their ledger row) and the item added to the inventory.
    static PurchaseItem::Answer Purchase(BackendContext& ctx, const Session& session,
                                         const PurchaseItem::Request& q);
};

}  // namespace bs
