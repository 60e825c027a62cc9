#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "platform/Browser.h"
#include "platform/SocialLoginFlow.h"

namespace bs {

// The social login as a desktop app does it: the dialog opens in the system browser and sends
// the access token to a loopback address of ours. A token given by a setting (tests, headless
// runs) takes the place of the browser and of the cache.
class SocialLoginDesktop : public SocialLoginFlow {
public:
    SocialLoginDesktop(Engine& engine, Options options);
    ~SocialLoginDesktop() override;

    // The address the dialog sends the token to while a login waits; empty otherwise.
    std::string RedirectUri() const;

    void EarlyUpdate() override;

protected:
    void OpenDialog(const std::string& scope) override;
    bool DialogOpen() const override { return receiver != nullptr; }
    void EndDialog() override;

private:
    struct Receiver;

    std::unique_ptr<Receiver> receiver;
    std::shared_ptr<Browser::Launch> launch;  // the browser opened for the pending login
    std::chrono::steady_clock::time_point loginDeadline;
};

}  // namespace bs
