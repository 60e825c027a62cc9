#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace bs {

// Runs one of the backend's server functions ("addCoin", "updateELORank", "revokeItemPlayer")
// with a one-field argument object, for the signed-in player only.
struct ExecuteFunction {
    static constexpr const char* path = "/v1/functions/execute";
    static constexpr const char* title = "Server function";
    static constexpr bool needsTicket = true;
    // Sent with an Idempotency-Key, a repeat of the call answers the first answer.
    static constexpr bool idempotent = true;

    static constexpr const char* addCoin = "addCoin";
    static constexpr const char* updateELORank = "updateELORank";
    static constexpr const char* revokeItemPlayer = "revokeItemPlayer";

    struct Request {
        std::string functionName;
        nlohmann::json functionParameter = nlohmann::json::object();
        nlohmann::json ToJson() const;
        static Request FromJson(const nlohmann::json& body);
    };
    struct Answer {
        std::string functionName;
        nlohmann::json functionResult = nlohmann::json::object();
        nlohmann::json ToJson() const;
        static Answer FromJson(const nlohmann::json& body);
    };

    // The arguments the game sends to addCoin, in the shape AddCoinValue reads.
    static nlohmann::json AddCoinArgs(int64_t coins);

    // The arguments of each function, read strictly.
    static int64_t AddCoinValue(const nlohmann::json& args);        // field val
    static int64_t UpdateELORankValue(const nlohmann::json& args);  // field Rank
    static std::string RevokeItemId(const nlohmann::json& args);    // field itemID
};

}  // namespace bs
