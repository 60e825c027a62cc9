#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace bs {

// What both logins answer.
struct LoginAnswer {
    std::string playerId;
    bool newlyCreated = false;
    std::string sessionTicket;
    int64_t ticketExpiresAt = 0;  // seconds since the epoch

    nlohmann::json ToJson() const;
    static LoginAnswer FromJson(const nlohmann::json& body);
};

}  // namespace bs
