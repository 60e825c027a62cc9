#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace bs {

struct OwnedCharacter {
    std::string characterId;
    std::string characterName;
    bool granted = false;  // false for the dancers every player owns from the start
};

// The signed-in player's characters: the starting dancers, then those granted, in catalog order.
struct ListCharacters {
    static constexpr const char* path = "/v1/characters/list";
    static constexpr const char* title = "List characters";
    static constexpr bool needsTicket = true;

    struct Request {
        nlohmann::json ToJson() const { return nlohmann::json::object(); }
        static Request FromJson(const nlohmann::json& body);
    };
    struct Answer {
        std::vector<OwnedCharacter> characters;
        nlohmann::json ToJson() const;
        static Answer FromJson(const nlohmann::json& body);
    };
};

}  // namespace bs
