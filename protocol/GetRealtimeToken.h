#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace bs {

// A short-lived token with which the signed-in player authenticates to the room service.
struct GetRealtimeToken {
    static constexpr const char* path = "/v1/realtime/token";
    static constexpr const char* title = "Realtime token";
    static constexpr bool needsTicket = true;

    struct Request {
        std::string applicationId;
        nlohmann::json ToJson() const;
        static Request FromJson(const nlohmann::json& body);
    };
    struct Answer {
        std::string token;
        int64_t expiresAt = 0;  // seconds since the epoch
        nlohmann::json ToJson() const;
        static Answer FromJson(const nlohmann::json& body);
    };
};

}  // namespace bs
