#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace bs {

struct PurchasedItem {
    std::string itemId;
    std::string currency;
    int64_t unitPrice = 0;
};

// Buys one item of a store for the price the player was shown.
struct PurchaseItem {
    static constexpr const char* path = "/v1/store/purchase";
    static constexpr const char* title = "Purchase item";
    static constexpr bool needsTicket = true;
    // Sent with an Idempotency-Key, a repeat of the call answers the first answer.
    static constexpr bool idempotent = true;

    struct Request {
        std::string storeId;
        std::string currency;
        std::string itemId;
        int64_t price = 0;
        nlohmann::json ToJson() const;
        static Request FromJson(const nlohmann::json& body);
    };
    struct Answer {
        std::vector<PurchasedItem> items;
        int64_t balance = 0;  // of the purchase's currency, after it
        nlohmann::json ToJson() const;
        static Answer FromJson(const nlohmann::json& body);
    };
};

}  // namespace bs
