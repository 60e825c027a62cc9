#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace bs {

// Sets the signed-in player's display name; the backend checks length and uniqueness.
struct UpdateDisplayName {
    static constexpr const char* path = "/v1/player/display-name";
    static constexpr const char* title = "Update display name";
    static constexpr bool needsTicket = true;
    static constexpr size_t minChars = 3;
    // Also sets the byte bound of the request's reader: 4 * 25 + 64 = 164, enough for 25
    // characters of four UTF-8 bytes each.
    static constexpr size_t maxChars = 25;

    struct Request {
        std::string displayName;
        nlohmann::json ToJson() const;
        static Request FromJson(const nlohmann::json& body);
    };
    struct Answer {
        std::string displayName;
        nlohmann::json ToJson() const;
        static Answer FromJson(const nlohmann::json& body);
    };
};

}  // namespace bs
