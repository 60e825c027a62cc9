#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "protocol/LoginAnswer.h"

namespace bs {

// Sign in with an identifier the game holds (one per install); creates the account when asked.
struct CustomLogin {
    static constexpr const char* path = "/v1/login/custom";
    static constexpr const char* title = "Custom-id login";
    static constexpr bool needsTicket = false;
    static constexpr size_t maxIdLength = 128;

    struct Request {
        std::string customId;
        bool createAccount = false;
        nlohmann::json ToJson() const;
        static Request FromJson(const nlohmann::json& body);
    };
    using Answer = LoginAnswer;
};

}  // namespace bs
