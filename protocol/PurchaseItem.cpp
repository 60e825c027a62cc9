#include "protocol/PurchaseItem.h"

#include "protocol/FieldReader.h"

namespace bs {

nlohmann::json PurchaseItem::Request::ToJson() const {
    return {{"storeId", storeId}, {"currency", currency}, {"itemId", itemId}, {"price", price}};
}

PurchaseItem::Request PurchaseItem::Request::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    Request q;
    q.storeId = r.String("storeId", 64);
    q.currency = r.String("currency", 8);
    q.itemId = r.String("itemId", 64);
    q.price = r.Int("price", 0, INT64_MAX / 4);
    return q;
}

nlohmann::json PurchaseItem::Answer::ToJson() const {
    // An explicit array makes a purchase without items come out as [], which FromJson accepts as a
    // list.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& i : items)
        list.push_back({{"itemId", i.itemId}, {"currency", i.currency}, {"unitPrice", i.unitPrice}});
    return {{"items", list}, {"balance", balance}};
}

PurchaseItem::Answer PurchaseItem::Answer::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    Answer a;
    a.balance = r.Int("balance", INT64_MIN, INT64_MAX, 0);
    auto it = body.find("items");
    if (it == body.end() || !it->is_array()) throw ProtocolError("items", "must be a list");
    for (const auto& e : *it) {
        FieldReader er(e, "items[].");
        a.items.push_back(
            {er.String("itemId", 64), er.String("currency", 8), er.Int("unitPrice", 0, INT64_MAX)});
    }
    return a;
}

}  // namespace bs
