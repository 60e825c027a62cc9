#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace bs {

// Turns an item the player's inventory holds into an owned character of the same id.
struct GrantCharacter {
    static constexpr const char* path = "/v1/characters/grant";
    static constexpr const char* title = "Grant character";
    static constexpr bool needsTicket = true;
    // Sent with an Idempotency-Key, a repeat of the call answers the first answer.
    static constexpr bool idempotent = true;

    struct Request {
        std::string catalogVersion;
        std::string itemId;
        std::string characterName;
        nlohmann::json ToJson() const;
        static Request FromJson(const nlohmann::json& body);
    };
    struct Answer {
        std::string characterId;
        std::string characterName;
        nlohmann::json ToJson() const;
        static Answer FromJson(const nlohmann::json& body);
    };
};

}  // namespace bs
