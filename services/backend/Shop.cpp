/*
 * Lists a store's items and sells them for the currency and price set in store_items. Purchase
 * does everything in one write transaction: it claims the idempotency key, compares the request
 * with the store's row, debits the wallet, puts the item in the inventory and records the answer.
 * An ApiError thrown on the way undoes the steps before it, so a refused purchase costs nothing.
 */
#include "services/backend/Shop.h"

#include <fmt/format.h>

#include "protocol/ErrorCode.h"
#include "services/backend/ApiError.h"
#include "services/backend/Characters.h"
#include "services/backend/Idempotency.h"
#include "services/backend/Wallet.h"

namespace bs {

namespace {

// Returns the error for the caller to throw, so Items and Purchase refuse an unknown store in the
// same way.
ApiError NoStore(const std::string& id) {
    return ApiError(404, ErrorCode::StoreNotFound, fmt::format("there is no store \"{}\"", id),
                    {{"store", id}});
}

}  // namespace

GetStoreItems::Answer Shop::Items(BackendContext& ctx, const GetStoreItems::Request& q) {
    GetStoreItems::Answer a;
    a.storeId = q.storeId;
    ctx.store.Read([&](StoreTx& tx) {
        for (const auto& r : tx.Query("SELECT item_id, currency, price FROM store_items WHERE store_id = $1 "
                                      "ORDER BY position, item_id",
                                      {q.storeId}))
            a.items.push_back({r.Text(0), {{r.Text(1), r.Int(2)}}});
    });
    // A store exists only through its rows in store_items, so one without items counts as not
    // found.
    if (a.items.empty()) throw NoStore(q.storeId);
    return a;
}

PurchaseItem::Answer Shop::Purchase(BackendContext& ctx, const Session& session,
                                    const PurchaseItem::Request& q) {
    PurchaseItem::Answer a;
    const int64_t now = ctx.now();
    ctx.store.Write([&](StoreTx& tx) {
        if (auto first = Idempotency::Claim(tx, session, now)) {
            // The stored JSON is turned back into an answer, so FromJson must read whatever ToJson
            // writes, including answers kept before a change of format.
            a = PurchaseItem::Answer::FromJson(*first);
            return;
        }
        auto item =
            tx.QueryOne("SELECT currency, price FROM store_items WHERE store_id = $1 AND item_id = $2",
                        {q.storeId, q.itemId});
        // Tells a wrong store from a wrong item; the second query runs only on this failing path.
        if (!item) {
            if (!tx.QueryOne("SELECT 1 FROM store_items WHERE store_id = $1 LIMIT 1", {q.storeId}))
                throw NoStore(q.storeId);
            throw ApiError(404, ErrorCode::ItemNotFound,
                           fmt::format("the store \"{}\" does not sell \"{}\"", q.storeId, q.itemId),
                           {{"item", q.itemId}});
        }
        const std::string currency = item->Text(0);
        const int64_t price = item->Int(1);
        // Compared before the price, since two amounts mean nothing side by side in different
        // currencies.
        if (q.currency != currency)
            throw ApiError(400, ErrorCode::CurrencyMismatch,
                           fmt::format("\"{}\" is sold for {}, not for {}", q.itemId, currency, q.currency),
                           {{"item", q.itemId}});
        // The player pays the price they were shown or nothing. If the game sends 100 and the
        // store now asks 120, the call ends in 409 with price "120" in the details.
        if (q.price != price)
            throw ApiError(409, ErrorCode::PriceMismatch,
                           fmt::format("the price of \"{}\" is {} {}, not {} {}; open the store again",
                                       q.itemId, price, currency, q.price, currency),
                           {{"item", q.itemId}, {"price", std::to_string(price)}});
        // Covers characters already granted; one bought but still waiting is caught by the
        // inventory insert further down.
        if (Characters::IsGranted(tx, session.playerId, q.itemId))
            throw ApiError(409, ErrorCode::AlreadyOwned, fmt::format("you own \"{}\" already", q.itemId),
                           {{"item", q.itemId}});
        // Throws when the balance is too low, before the inventory is touched. The reference,
        // store and item joined by a slash, lets a ledger row be traced to what was bought.
        a.balance =
            Wallet::Debit(tx, session.playerId, currency, price, "purchase", q.storeId + "/" + q.itemId, now);
        // One of a dancer at a time: bought once, it waits in the inventory for its grant, and
        // buying it again meanwhile would only take the coins twice. The conditional insert
        // decides that under concurrent purchases too (a refusal undoes the debit).
        if (!tx.QueryOne("INSERT INTO inventory (player_id, item_id, item_count) VALUES ($1, $2, 1) "
                         "ON CONFLICT (player_id, item_id) DO UPDATE SET item_count = 1 WHERE "
                         "inventory.item_count = 0 "
                         "RETURNING item_count",
                         {session.playerId, q.itemId}))
            throw ApiError(
                409, ErrorCode::AlreadyOwned,
                fmt::format("you have bought \"{}\" already; it waits in your inventory to be granted",
                            q.itemId),
                {{"item", q.itemId}});
        a.items = {{q.itemId, currency, price}};
        // Comes last because the answer must hold the final balance and items; a repeat of the key
        // is served from it.
        Idempotency::Record(tx, session, a.ToJson());
    });
    return a;
}

}  // namespace bs
