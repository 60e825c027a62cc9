#pragma once
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace bs {

// One item may be priced in several currencies at once; the map holds one amount for each, in
// whole units.
struct StoreItem {
    std::string itemId;
    std::map<std::string, int64_t> prices;  // by currency, "CO"
};

// The items of one store, in the store's order.
struct GetStoreItems {
    static constexpr const char* path = "/v1/store/items";
    static constexpr const char* title = "Store items";
    static constexpr bool needsTicket = true;

    struct Request {
        std::string storeId;
        nlohmann::json ToJson() const;
        static Request FromJson(const nlohmann::json& body);
    };
    struct Answer {
        std::string storeId;
        std::vector<StoreItem> items;
        nlohmann::json ToJson() const;
        static Answer FromJson(const nlohmann::json& body);
    };
};

}  // namespace bs
