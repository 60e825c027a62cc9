#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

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
        // Where the player plays, when room servers run past one machine: "udp://host:port" of
        // the room server's shard; empty when there is one room server (the game's setting).
        std::string roomAddress;
        int64_t shard = 0;
        nlohmann::json ToJson() const;
        static Answer FromJson(const nlohmann::json& body);
    };
};

}  // namespace bs
