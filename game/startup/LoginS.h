#pragma once
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"
#include "platform/SocialLoginSdk.h"
#include "protocol/GetPlayerInfo.h"

namespace bs {

class Button;
class Text;
struct ErrorReport;

// The login scene's controller: signs the player in with the social network, fetches the
// profile id and picture, signs in to the backend with the network's access token, loads a
// returning player's profile into the global state and the catalogs, and moves on to the menu.
// A player whose social login still holds from an earlier run is signed in without a press.
class LoginS : public Behaviour {
public:
    static inline LoginS* Instance = nullptr;

    // The backend title id and the custom-id login's identifier (empty: one made for this
    // installation and kept in the state directory). Set from the settings at start-up.
    struct Config {
        std::string titleId;
        std::string customId;
    };
    static inline Config config{"beatstage", ""};

    static constexpr const char* permission = "public_profile";
    static constexpr const char* profileQuery = "/me?fields=id,last_name,first_name";

    Button* loginBtn = nullptr;
    Button* customIdBtn = nullptr;  // optional: the custom-id login
    Text* statusT = nullptr;        // optional: what the attempt is doing, for the player

    void ClickLogin();
    // The guest button: the custom-id login, guarded like the login button.
    void ClickGuest();
    void InitCallback();
    void OnHideGame(bool isGameShown);
    void AuthCallback(const SocialLoginSdk::LoginResult& result);
    void DisplayProfiles(const SocialLoginSdk::GraphResult& result);
    Routine GetPictUser();
    void LoginBackendWithFB(std::string token);
    void CallApiGetPlayerInfo();
    void LoginBackendWithCustomID();

    bool IsProgress() const { return isProgress; }

    // The identifier the custom-id login sends: the configured one, else this installation's.
    static std::string CustomId();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnLoginBackendWithFBSuccess(const std::string& playerId, bool newlyCreated);
    void OnLoginBackendWithFBFailure(const ErrorReport& error);
    void ReadPlayerInfo();
    void OnGetPlayerInfoSuccess(const GetPlayerInfo::Answer& stored);
    void OnGetPlayerInfoFailure(const ErrorReport& error);
    void ShowLoginButton(bool show);
    void SetStatus(const std::string& text);

    bool isProgress = false;
};

}  // namespace bs
