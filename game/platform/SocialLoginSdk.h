#pragma once
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace bs {

// The social network's login as the game uses it: initialisation, the login with read
// permissions, the current access token and graph queries. Every callback arrives on the main
// thread. The engine holds at most one (added by the app; Of gives null without one).
class SocialLoginSdk : public EngineSystem {
public:
    struct LoginResult {
        std::string error;  // empty on success; the network's or the dialog's reason otherwise
    };
    struct AccessToken {
        std::string userId;
        std::vector<std::string> permissions;
        std::string tokenString;
        int64_t expiresAt = 0;  // seconds since the epoch; 0: unknown
    };
    struct GraphResult {
        std::string error;  // empty on success
        nlohmann::json fields;
    };

    static SocialLoginSdk* Of(Engine& engine) { return engine.GetSystem<SocialLoginSdk>(); }

    // onInitComplete once the login is ready (or failed to be); onHideGame(isGameShown) when
    // the login's own screens cover the game and when they are gone.
    virtual void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) = 0;
    virtual bool IsInitialized() const = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual void ActivateApp() = 0;
    virtual void LogInWithReadPermissions(std::vector<std::string> permissions,
                                          std::function<void(const LoginResult&)> callback) = 0;
    // Null while logged out.
    virtual const AccessToken* CurrentAccessToken() const = 0;
    // A GET of query ("/me?fields=id") with the current token.
    virtual void GraphGet(std::string query, std::function<void(const GraphResult&)> callback) = 0;
    // Where graph queries and pictures go.
    virtual std::string GraphUrl() const = 0;
    virtual void LogOut() = 0;
};

}  // namespace bs
