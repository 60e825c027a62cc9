#pragma once
#include <cstdint>
#include <string>

namespace bs {

// Checks a social-network access token with the network's token inspection ("debug_token"),
// authenticated with the game's app id and app secret. Answers the network's user id of a
// valid token of this app; throws ApiError otherwise. Tokens and the secret are never logged.
class SocialVerifier {
public:
    SocialVerifier(std::string graphUrl, std::string appId, std::string appSecret);
    std::string UserIdOf(const std::string& accessToken, int64_t nowSeconds) const;

private:
    std::string graphUrl;
    std::string appId;
    std::string appSecret;
};

}  // namespace bs
