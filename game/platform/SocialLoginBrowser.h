#pragma once
#include <string>

#include "platform/SocialLoginFlow.h"

namespace bs {

// The social login as the page does it: the page goes to the network's dialog, which sends the
// browser back to the page with the access token and the state value we gave it (kept in the
// tab's session storage while the page is away). On its return the game starts again and takes
// the answer before initialisation, the state checked, the token removed from the address bar.
class SocialLoginBrowser : public SocialLoginFlow {
public:
    SocialLoginBrowser(Engine& engine, Options options);

protected:
    void OpenDialog(const std::string& scope) override;
    bool DialogOpen() const override { return false; }  // the page has left by then
    void EndDialog() override {}
    void TakeReturningAnswer() override;
};

}  // namespace bs
