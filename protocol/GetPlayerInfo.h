#pragma once
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace bs {

struct StatisticValue {
    std::string name;
    int64_t value = 0;
};

// The signed-in player's profile, balances, chosen data keys and statistics in one answer.
struct GetPlayerInfo {
    static constexpr const char* path = "/v1/player/info";
    static constexpr const char* title = "Player info";
    static constexpr bool needsTicket = true;

    struct Request {
        // Optional; when given it must be the signed-in player's own id.
        std::string playerId;
        bool profile = true;
        bool currencies = true;
        std::vector<std::string> keys;
        bool statistics = true;
        nlohmann::json ToJson() const;
        static Request FromJson(const nlohmann::json& body);
    };
    struct Answer {
        std::string playerId;
        std::string displayName;  // empty until the player chose one
        std::map<std::string, int64_t> currencies;
        std::map<std::string, std::string> data;  // only the requested keys that exist
        std::vector<StatisticValue> statistics;
        nlohmann::json ToJson() const;
        static Answer FromJson(const nlohmann::json& body);
    };
};

}  // namespace bs
