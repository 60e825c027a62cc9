#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace bs {

// Redeems a coupon code; the item it grants goes to the signed-in player's inventory.
struct RedeemCoupon {
    static constexpr const char* path = "/v1/coupons/redeem";
    static constexpr const char* title = "Redeem coupon";
    static constexpr bool needsTicket = true;
    // Sent with an Idempotency-Key, a repeat of the call answers the first answer.
    static constexpr bool idempotent = true;

    struct Request {
        std::string couponCode;
        std::string catalogVersion;
        nlohmann::json ToJson() const;
        static Request FromJson(const nlohmann::json& body);
    };
    struct Answer {
        std::vector<std::string> itemIds;  // granted items, first first
        nlohmann::json ToJson() const;
        static Answer FromJson(const nlohmann::json& body);
    };
};

}  // namespace bs
