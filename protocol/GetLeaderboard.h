#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace bs {

struct LeaderboardEntry {
    int64_t position = 0;  // 0 for the best
    std::string displayName;
    int64_t value = 0;
};

// The players of one statistic in rank order, from a start position.
struct GetLeaderboard {
    static constexpr const char* path = "/v1/leaderboard";
    static constexpr const char* title = "Leaderboard";
    static constexpr bool needsTicket = true;
    // The largest maxResults that Request::FromJson accepts; building a Request by hand does not
    // check it.
    static constexpr int64_t maxResultsLimit = 100;

    struct Request {
        std::string statisticName;
        int64_t startPosition = 0;
        int64_t maxResults = 10;
        nlohmann::json ToJson() const;
        static Request FromJson(const nlohmann::json& body);
    };
    struct Answer {
        std::vector<LeaderboardEntry> entries;
        nlohmann::json ToJson() const;
        static Answer FromJson(const nlohmann::json& body);
    };
};

}  // namespace bs
