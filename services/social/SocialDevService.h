#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "services/common/Clock.h"
#include "services/common/HttpService.h"

namespace bs {

struct SocialDevOptions {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string appId;
    std::string appSecret;
    int64_t tokenTtlSeconds = 3600;
    // When set, users and tokens are kept in DATA_DIR/social-dev.sqlite and survive a restart;
    // empty keeps them in memory only.
    std::string dataDir;
    // Origins (scheme://host[:port]) whose browser game, at ORIGIN/play/, may receive a token.
    std::vector<std::string> webOrigins;
};

class Store;

// A local stand-in for the social network, with its shapes: the login dialog, the profile
// query, profile pictures, token inspection and test users. For local play and tests only.
// The dialog gives one user per name, so signing in again by name finds the same account.
class SocialDevService {
public:
    explicit SocialDevService(const SocialDevOptions& options, Clock clock = SystemNowMs);
    ~SocialDevService();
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
    // The dialog's user: the same id for the same name, with a new token.
    std::pair<User, std::string> SignIn(const std::string& name, int64_t ttlSeconds);
    // The numeric id the dialog gives a name.
    static std::string IdForName(const std::string& name);

    // Where the dialog may send a token: a loopback address (the desktop game's receiver, any
    // port) or the browser game's page of an allowed origin (ORIGIN/play/ or
    // ORIGIN/play/index.html, a query allowed). Anything else would hand the token to whoever
    // wrote the link.
    bool RedirectAllowed(const std::string& url) const;
    static bool IsLoopbackRedirect(const std::string& url);
    // The browser game's page: its token comes in the fragment, which the browser never sends
    // to a server (no log, no Referer holds it).
    static bool IsPlayPage(const std::string& url);
    // One more origin whose /play/ page may receive a token (the backend's own, once it listens).
    void AllowWebOrigin(const std::string& origin);
    static std::string Picture(const std::string& userId, int size);

private:
    bool AppCredentialsOk(const std::string& accessToken) const;
    const Token* FindToken(const std::string& token, bool& expired) const;
    std::pair<User, std::string> Issue(const User& user, int64_t ttlSeconds);
    void Load();

    SocialDevOptions options;
    Clock now;
    HttpService http;
    mutable std::mutex mutex;
    std::unique_ptr<Store> store;  // null without a data dir
    std::map<std::string, User> users;
    std::map<std::string, Token> tokens;  // by the token's SHA-256: the raw token is never kept
    std::set<std::string> webOrigins;     // in WebOrigin::Text form
};

}  // namespace bs
