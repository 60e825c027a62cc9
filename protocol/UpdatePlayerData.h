/*
 * Declares the call that stores a player's key and value pairs: its route, its size limits, and
 * the request and answer that travel as JSON.
 */
#pragma once
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace bs {

// Writes string values under string keys of the signed-in player's data.
struct UpdatePlayerData {
    static constexpr const char* path = "/v1/player/data";
    static constexpr const char* title = "Update player data";
    static constexpr bool needsTicket = true;
    // Request::FromJson hands these three limits to its reader. A full request holds 32 values of
    // 32768 each, 1048576 in total before keys and JSON syntax.
    static constexpr size_t maxKeys = 32;
    static constexpr size_t maxKeyLength = 64;
    static constexpr size_t maxValueLength = 32 * 1024;

    struct Request {
        std::map<std::string, std::string> data;
        nlohmann::json ToJson() const;
        static Request FromJson(const nlohmann::json& body);
    };
    struct Answer {
        int updated = 0;
        nlohmann::json ToJson() const;
        static Answer FromJson(const nlohmann::json& body);
    };
};

}  // namespace bs
