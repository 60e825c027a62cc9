#pragma once
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/Browser.h"
#include "platform/SocialLoginSdk.h"

namespace bs {

// The social login as a desktop app does it. The login opens the network's login dialog in
// the system browser; the dialog sends the access token to a loopback address of ours with
// the state value we gave it, which must come back unchanged. The token is cached (0600) in the
// state directory, so a player still logged in is signed in at the next start. A token given
// by a setting (tests, headless runs) takes the place of the browser and of the cache.
class SocialLoginDesktop : public SocialLoginSdk {
public:
    struct Options {
        std::string graphUrl;
        std::string appId;
        std::string presetToken;          // from the settings; empty: none
        int redirectPort = 0;             // 0: any free loopback port
        float timeoutSeconds = 300;       // the browser's time to answer
        std::filesystem::path cacheFile;  // empty: nothing is kept between runs
    };

    SocialLoginDesktop(Engine& engine, Options options);
    ~SocialLoginDesktop() override;

    void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) override;
    bool IsInitialized() const override { return initialized; }
    bool IsLoggedIn() const override { return token.has_value(); }
    void ActivateApp() override;
    void LogInWithReadPermissions(std::vector<std::string> permissions,
                                  std::function<void(const LoginResult&)> callback) override;
    const AccessToken* CurrentAccessToken() const override { return token ? &*token : nullptr; }
    void GraphGet(std::string query, std::function<void(const GraphResult&)> callback) override;
    std::string GraphUrl() const override { return options.graphUrl; }
    void LogOut() override;

    // The address the dialog sends the token to while a login waits; empty otherwise.
    std::string RedirectUri() const;

    void EarlyUpdate() override;

private:
    struct Receiver;

    void FinishLogin(std::string accessToken, int64_t expiresIn, std::string error);
    void EndReceiver();
    // Asks the graph who owns accessToken; done(userId, error) on the main thread.
    void WhoIs(const std::string& accessToken, std::function<void(std::string, std::string)> done);

    Engine& engine;
    Options options;
    bool initialized = false;
    std::optional<AccessToken> token;
    std::function<void(bool)> hideGame;
    std::unique_ptr<Receiver> receiver;
    std::shared_ptr<Browser::Launch> launch;  // the browser opened for the pending login
    std::function<void(const LoginResult&)> pendingLogin;
    std::vector<std::string> pendingPermissions;
    std::chrono::steady_clock::time_point loginDeadline;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace bs
