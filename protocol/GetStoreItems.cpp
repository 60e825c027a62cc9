#include "protocol/GetStoreItems.h"

#include "protocol/FieldReader.h"

namespace bs {

nlohmann::json GetStoreItems::Request::ToJson() const {
    return {{"storeId", storeId}};
}

GetStoreItems::Request GetStoreItems::Request::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    return {r.String("storeId", 64)};
}

nlohmann::json GetStoreItems::Answer::ToJson() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& i : items) list.push_back({{"itemId", i.itemId}, {"prices", i.prices}});
    return {{"storeId", storeId}, {"items", list}};
}

GetStoreItems::Answer GetStoreItems::Answer::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    Answer a;
    a.storeId = r.String("storeId", 64);
    auto it = body.find("items");
    if (it == body.end() || !it->is_array()) throw ProtocolError("items", "must be a list");
    for (const auto& e : *it) {
        FieldReader er(e, "items[].");
        StoreItem item;
        item.itemId = er.String("itemId", 64);
        const auto& prices = er.Object("prices");
        // This second reader works on a reference into the current entry and puts the full path
        // into errors, as in items[].prices.CO.
        FieldReader pr(prices, "items[].prices.");
        for (const auto& [k, v] : prices.items()) {
            (void)v;
            // A price of 0 is accepted and a negative one refused. An item without prices gets an
            // empty map.
            item.prices[k] = pr.Int(k.c_str(), 0, INT64_MAX);
        }
        a.items.push_back(std::move(item));
    }
    return a;
}

}  // namespace bs
