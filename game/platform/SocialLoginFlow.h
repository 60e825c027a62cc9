#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SocialLoginSdk.h"

namespace bs {

// The social login by the network's token dialog, as the desktop and the page share it: a token
// of the settings, else the cached one (0600, in the state directory), checked with the graph
// before initialisation ends; a login opens the dialog (each platform its own way), whose answer
// must carry back the state value we gave it; the graph says whose the token is, and it is
// cached so a player still logged in is signed in at the next start.
class SocialLoginFlow : public SocialLoginSdk {
public:
    struct Options {
        std::string graphUrl;
        std::string appId;
        std::string presetToken;          // from the settings; empty: none
        int redirectPort = 0;             // the desktop's: 0 any free loopback port
        float timeoutSeconds = 300;       // the desktop's: the browser's time to answer
        std::filesystem::path cacheFile;  // empty: nothing is kept between runs
    };

    SocialLoginFlow(Engine& engine, Options options);
    ~SocialLoginFlow() override;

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

protected:
    // Opens the network's dialog for the pending login (scope: the permissions, comma-separated);
    // its answer comes to FinishLogin.
    virtual void OpenDialog(const std::string& scope) = 0;
    // Whether something still waits for the dialog's answer, and its end.
    virtual bool DialogOpen() const = 0;
    virtual void EndDialog() = 0;
    // A token the platform found before Init (the page coming back from the dialog), taken as a
    // fresh login: kept in the cache, then checked like the cached one.
    virtual void TakeReturningAnswer() {}

    // The dialog's answer as it comes in an address's query or fragment ("a=b&c=d", %-encoded,
    // '+' a space); nullopt when it carries no state (not an answer at all).
    struct DialogAnswer {
        std::string state, accessToken, error;
        int64_t expiresIn = 0;
    };
    static std::optional<DialogAnswer> ParseDialogAnswer(std::string_view params);

    void FinishLogin(std::string accessToken, int64_t expiresIn, std::string error);
    bool LoginPending() const { return pendingLogin != nullptr; }
    // The dialog's address for this app, the answer going to redirectUri with state.
    std::string DialogUrl(const std::string& redirectUri, const std::string& state,
                          const std::string& scope) const;
    static std::string RandomState();
    // The same length and characters, compared without an early exit.
    static bool SameText(const std::string& a, const std::string& b);
    static int64_t NowSeconds();
    // Keeps t for the next start, unless it came from the settings.
    void Keep(const AccessToken& t);

    Engine& engine;
    Options options;
    std::function<void(bool)> hideGame;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

private:
    // Asks the graph who owns accessToken; done(userId, error) on the main thread.
    void WhoIs(const std::string& accessToken, std::function<void(std::string, std::string)> done);

    bool initialized = false;
    std::optional<AccessToken> token;
    std::function<void(const LoginResult&)> pendingLogin;
    std::vector<std::string> pendingPermissions;
};

}  // namespace bs
