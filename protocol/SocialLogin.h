#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "protocol/LoginAnswer.h"

namespace bs {

// Sign in with the social network's access token, which the backend checks with the network.
struct SocialLogin {
    static constexpr const char* path = "/v1/login/social";
    static constexpr const char* title = "Social login";
    static constexpr bool needsTicket = false;

    struct Request {
        std::string titleId;
        std::string accessToken;
        bool createAccount = false;
        nlohmann::json ToJson() const;
        static Request FromJson(const nlohmann::json& body);
    };
    using Answer = LoginAnswer;
};

}  // namespace bs
