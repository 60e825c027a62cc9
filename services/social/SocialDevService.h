#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "services/common/Clock.h"
#include "services/common/HttpService.h"

namespace bs {

struct SocialDevOptions {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string appId;
    std::string appSecret;
    int64_t tokenTtlSeconds = 3600;
};

// A local stand-in for the social network, with its shapes: the login dialog, the profile
// query, profile pictures, token inspection and test users. For local play and tests only:
// users and tokens live in memory.
class SocialDevService {
public:
    explicit SocialDevService(const SocialDevOptions& options, Clock clock = SystemNowMs);
    void Start();
    void Stop();
    std::string Url() const { return http.Url(); }

    struct User {
        std::string id;
        std::string firstName;
        std::string lastName;
    };
    struct Token {
        std::string userId;
        std::string appId;
        int64_t expiresAt;  // seconds
    };
    // Creates a user named name with a token of this app that lives ttlSeconds (0: expired).
    std::pair<User, std::string> CreateUser(const std::string& name, int64_t ttlSeconds);

    // Only loopback addresses may receive a token from the dialog.
    static bool IsLoopbackRedirect(const std::string& url);
    static std::string Picture(const std::string& userId, int size);

private:
    bool AppCredentialsOk(const std::string& accessToken) const;
    const Token* FindToken(const std::string& token, bool& expired) const;

    SocialDevOptions options;
    Clock now;
    HttpService http;
    mutable std::mutex mutex;
    std::map<std::string, User> users;
    std::map<std::string, Token> tokens;
};

}  // namespace bs
