/*
 * Signs a player in by social network or as a guest, fills the global state and opens the menu.
 * The social path runs from InitCallback or ClickLogin through AuthCallback, DisplayProfiles and
 * GetPictUser to LoginBackendWithFB; the guest path goes from ClickGuest to
 * LoginBackendWithCustomID. Both meet in CallApiGetPlayerInfo for a returning player, while a new
 * account skips the read. isProgress lets one attempt run at a time, and the failure paths before
 * the backend accepts the player lower it. SDK callbacks hold a life token and do nothing once
 * this object is gone.
 */
#include "startup/LoginS.h"

#include <fmt/format.h>

#include <random>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Paths.h"
#include "engine/core/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "online/BackendClient.h"
#include "online/HttpClient.h"
#include "online/ProgressOutbox.h"
#include "platform/SocialLoginCache.h"
#include "profile/GlobalVarS.h"
#include "profile/ListCharacter.h"
#include "profile/ListTrack.h"
#include "sound/SoundS.h"
#include "startup/InfoS.h"
#include "startup/SceneS.h"

namespace bs {

namespace {

// Without a popup the failure is only logged and the retry is dropped.
void ShowError(const ErrorReport& error, std::function<void()> retry) {
    if (InfoS::Instance)
        InfoS::Instance->DisplayError(error, std::move(retry));
    else
        Log::Warn("no info popup for: {}", error.Report());
}

void ShowInfo(const std::string& text) {
    if (InfoS::Instance)
        InfoS::Instance->DisplayInfo(text);
    else
        Log::Warn("no info popup for: {}", text);
}

// std::stoi reads leading digits and ignores what follows, so "12abc" gives 12. Text with no
// number, such as "abc", or one too large for an int, such as "99999999999", throws and gives the
// fallback.
int DecimalOr(const std::string& text, int fallback) {
    try {
        return std::stoi(text, nullptr, 10);
    } catch (const std::exception&) {
        Log::Warn("player data '{}' is not a whole number; kept {}", text, fallback);
        return fallback;
    }
}

}  // namespace

std::string LoginS::CustomId() {
    if (!config.customId.empty()) return config.customId;
    auto file = Paths::StateDir() / "custom-id";
    // A made identifier has 40 characters: 8 of "install-" and four groups of 8 hex digits,
    // zero-padded to keep that length. A kept file of fewer than 16 is passed over and a new
    // identifier is written.
    if (auto kept = SocialLoginCache::ReadAll(file); kept && kept->size() >= 16) return *kept;
    std::random_device device;
    std::string id = "install-";
    for (int i = 0; i < 4; ++i) id += fmt::format("{:08x}", device());
    std::string error;
    // A failed write does not stop the login: the identifier still serves this call, but it is not
    // kept for the next one.
    if (!SocialLoginCache::WritePrivate(file, id, error)) Log::Warn("{}", error);
    return id;
}

void LoginS::Awake() {
    Instance = this;
    SocialLoginSdk* sdk = SocialLoginSdk::Of(GetEngine());
    if (!sdk) {
        // With no SDK this tells the player so and leaves isProgress false, which keeps the guest
        // button usable.
        InitCallback();
        return;
    }
    auto life = Life();
    sdk->Init(
        [this, life] {
            if (!life.expired()) InitCallback();
        },
        [this, life](bool shown) {
            if (!life.expired()) OnHideGame(shown);
        });
}

void LoginS::Start() {
    if (SceneS::Instance) SceneS::Instance->StopLoading();
    if (loginBtn) loginBtn->AddListener([this] { ClickLogin(); });
    if (customIdBtn) customIdBtn->AddListener([this] { ClickGuest(); });
}

void LoginS::OnDestroy() {
    // Another LoginS may have set Instance in its own Awake before this one is destroyed, so only
    // our own pointer is cleared.
    if (Instance == this) Instance = nullptr;
}

// Also writes the status line, so a caller with a more exact status has to set it after this call.
void LoginS::ShowLoginButton(bool show) {
    if (loginBtn) loginBtn->node->SetActive(show);
    if (customIdBtn) customIdBtn->node->SetActive(show);
    SetStatus(show ? "" : "Signing in...");
}

void LoginS::SetStatus(const std::string& text) {
    if (statusT) statusT->text = text;
}

void LoginS::InitCallback() {
    SocialLoginSdk* sdk = SocialLoginSdk::Of(GetEngine());
    if (!sdk || !sdk->IsInitialized()) {
        ShowInfo("Failed to Initialize the Facebook SDK");
        isProgress = false;
        return;
    }
    sdk->ActivateApp();
    // Not signed in yet: the buttons stay and the player starts with a press. Otherwise the login
    // from an earlier run goes on as if ClickLogin had succeeded.
    if (!sdk->IsLoggedIn()) return;
    isProgress = true;
    auto life = Life();
    sdk->GraphGet(profileQuery, [this, life](const SocialLoginSdk::GraphResult& r) {
        if (!life.expired()) DisplayProfiles(r);
    });
    ShowLoginButton(false);
}

void LoginS::OnHideGame(bool isGameShown) {
    Log::Info("{}", isGameShown ? "True" : "False");
    // A time scale of 0 stops scaled game time while the game is hidden; 1 sets it running again.
    GetEngine().time.timeScale = isGameShown ? 1.0f : 0.0f;
}

void LoginS::ClickLogin() {
    if (isProgress) return;
    if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxButton);
    isProgress = true;
    SocialLoginSdk* sdk = SocialLoginSdk::Of(GetEngine());
    if (!sdk) {
        // AuthCallback appends the error to its own words, hence the leading colon, and it also
        // lowers isProgress. The player reads "User cancelled login: the social login is not
        // available".
        AuthCallback({": the social login is not available"});
        return;
    }
    auto life = Life();
    sdk->LogInWithReadPermissions({permission}, [this, life](const SocialLoginSdk::LoginResult& r) {
        if (!life.expired()) AuthCallback(r);
    });
}

void LoginS::AuthCallback(const SocialLoginSdk::LoginResult& result) {
    SocialLoginSdk* sdk = SocialLoginSdk::Of(GetEngine());
    if (sdk && sdk->IsLoggedIn() && result.error.empty()) {
        const auto* token = sdk->CurrentAccessToken();
        Log::Info("{}", token->userId);
        for (const auto& p : token->permissions) Log::Info("{}", p);
        auto life = Life();
        sdk->GraphGet(profileQuery, [this, life](const SocialLoginSdk::GraphResult& r) {
            if (!life.expired()) DisplayProfiles(r);
        });
        // isProgress stays up here, because the attempt goes on in DisplayProfiles.
        ShowLoginButton(false);
        return;
    }
    ShowInfo("User cancelled login" + result.error);
    isProgress = false;
}

void LoginS::DisplayProfiles(const SocialLoginSdk::GraphResult& result) {
    if (!result.error.empty()) {
        Log::Info("{}", result.error);
        ShowInfo(result.error);
        isProgress = false;
        ShowLoginButton(true);
        return;
    }
    // The key is tested first because operator[] on a const json must not be given a missing one.
    // A string id is taken with get, since dump would keep its quotes; a numeric id such as 123
    // becomes "123" through dump.
    const auto& id = result.fields.contains("id") ? result.fields["id"] : nlohmann::json();
    GlobalVarS::Instance->fbID = id.is_string() ? id.get<std::string>() : id.dump();
    StartRoutine(GetPictUser());
}

Routine LoginS::GetPictUser() {
    SocialLoginSdk* sdk = SocialLoginSdk::Of(GetEngine());
    std::string url =
        (sdk ? sdk->GraphUrl() : "") + "/" + GlobalVarS::Instance->fbID + "/picture?type=normal";
    // The routine waits here and the backend login follows whatever the download brings.
    // PlayerIdentity::Picture falls back to a guest picture when pictSp is null or empty.
    HttpResponse picture = co_await Download(url);
    // A failed download is not looked at: the picture is whatever came.
    GlobalVarS::Instance->pictSp = Texture::FromImageBytes(picture.body, "profile picture");
    // Read after the wait, so the backend gets the token that is current now, or an empty string
    // if there is none.
    const auto* token = sdk ? sdk->CurrentAccessToken() : nullptr;
    LoginBackendWithFB(token ? token->tokenString : "");
}

void LoginS::LoginBackendWithFB(std::string token) {
    SetStatus("Signing in to beatstage...");
    BackendClient::Of(GetEngine())
        .LoginWithSocial(
            config.titleId, token, true,
            [this](const LoginAnswer& a) { OnLoginBackendWithFBSuccess(a.playerId, a.newlyCreated); },
            [this](const ErrorReport& e) { OnLoginBackendWithFBFailure(e); }, this);
}

void LoginS::OnLoginBackendWithFBSuccess(const std::string& playerId, bool newlyCreated) {
    Log::Info("success login with fb");
    GlobalVarS* g = GlobalVarS::Instance;
    g->backendID = playerId;
    // A new account goes straight to the menu. isProgress stays up on both branches, so neither
    // button can start another login meanwhile.
    if (newlyCreated) {
        g->isNewPlayer = 1;
        SceneS::Instance->ChangeScene("MenuS");
        return;
    }
    g->isNewPlayer = 0;
    CallApiGetPlayerInfo();
}

void LoginS::OnLoginBackendWithFBFailure(const ErrorReport& error) {
    // RETRY sends the social token we hold again, without another trip through the browser.
    ShowError(error, [this, life = Life()] {
        if (life.expired() || isProgress) return;
        SocialLoginSdk* sdk = SocialLoginSdk::Of(GetEngine());
        const auto* token = sdk && sdk->IsLoggedIn() ? sdk->CurrentAccessToken() : nullptr;
        // With no token held the whole social login starts over. isProgress is raised only below
        // this, since ClickLogin returns at once if it is already up.
        if (!token) return ClickLogin();
        isProgress = true;
        ShowLoginButton(false);
        LoginBackendWithFB(token->tokenString);
    });
    isProgress = false;
    ShowLoginButton(true);
}

void LoginS::CallApiGetPlayerInfo() {
    SetStatus("Loading your profile...");
    // What an earlier session earned and could not deliver goes first, so the profile read
    // holds it; what still cannot go is counted in below.
    auto life = Life();
    ProgressOutbox::Of(GetEngine()).Flush([this, life] {
        if (!life.expired()) ReadPlayerInfo();
    });
}

void LoginS::ReadPlayerInfo() {
    GetPlayerInfo::Request q;
    q.playerId = GlobalVarS::Instance->backendID;
    q.profile = true;
    q.currencies = true;
    // OnGetPlayerInfoSuccess looks up these same keys, so a new one has to be added in both
    // places.
    q.keys = {"isDoneVote",   "songID",  "levelPlayer",    "expPlayerCurr",
              "expPlayerMax", "charaID", "ListOwnedChara", "ListScoreTrack"};
    q.statistics = true;
    BackendClient::Of(GetEngine())
        .GetPlayerInfo(
            q, [this](const GetPlayerInfo::Answer& a) { OnGetPlayerInfoSuccess(a); },
            [this](const ErrorReport& e) { OnGetPlayerInfoFailure(e); }, this);
}

void LoginS::OnGetPlayerInfoFailure(const ErrorReport& error) {
    // Signed in, but the profile did not come: RETRY reads it again (the menu must not start
    // on the starting values, or the next match would write them over the player's progress).
    ShowError(error, [this, life = Life()] {
        // isProgress is still up from the login; CallApiGetPlayerInfo does not test it, so the
        // retry works while the login buttons stay hidden.
        if (!life.expired()) CallApiGetPlayerInfo();
    });
    SetStatus("");
}

void LoginS::OnGetPlayerInfoSuccess(const GetPlayerInfo::Answer& stored) {
    GlobalVarS* g = GlobalVarS::Instance;
    // The numbers the player sees include what waits in the outbox for the backend.
    GetPlayerInfo::Answer info = stored;
    const ProgressOutbox::Owed owed = ProgressOutbox::Of(GetEngine()).OwedTo(g->backendID);
    // Waiting values replace the stored ones key by key. Coins are an amount still to be added, so
    // 500 stored and 30 owed show as 530, while the rank below is a final value that replaces the
    // stored one.
    for (const auto& [key, value] : owed.data) info.data[key] = value;
    if (owed.coins) info.currencies["CO"] += owed.coins;
    if (owed.rank) {
        // Makes sure entry 0 exists before it is overwritten; the rank is read back from that
        // entry further down.
        if (info.statistics.empty()) info.statistics.push_back({"ELO Ranking", 0});
        info.statistics[0] = {"ELO Ranking", *owed.rank};
    }
    if (owed.writes) Log::Info("{} writes of earlier sessions still wait for the game server", owed.writes);
    g->userName = info.displayName;
    auto coins = info.currencies.find("CO");
    // A missing coin entry means 0, unlike the data fields below, which keep their present value
    // when their key is missing.
    g->totCoin = coins != info.currencies.end() ? static_cast<int>(coins->second) : 0;
    auto has = [&](const char* key) { return info.data.find(key) != info.data.end(); };
    if (has("songID")) {
        g->songID = DecimalOr(info.data.at("songID"), g->songID);
        if (ListTrack::Instance) {
            g->songName = ListTrack::Instance->GetSong();
            g->difficulty = ListTrack::Instance->GetDifficulty();
        }
    }
    const std::pair<const char*, int GlobalVarS::*> fields[] = {
        {"isDoneVote", &GlobalVarS::isDoneVote},
        {"levelPlayer", &GlobalVarS::levelPlayer},
        {"expPlayerCurr", &GlobalVarS::expPlayerCurr},
        {"expPlayerMax", &GlobalVarS::expPlayerMax},
        {"charaID", &GlobalVarS::charaID},
    };
    // Each key is paired with a member of GlobalVarS, so one loop fills them all. "7" under
    // levelPlayer sets 7; a missing key or text that does not parse leaves the field as it was.
    for (const auto& [key, field] : fields)
        if (has(key)) g->*field = DecimalOr(info.data.at(key), g->*field);
    if (has("ListOwnedChara") && ListCharacter::Instance)
        ListCharacter::Instance->SetListOwned(info.data.at("ListOwnedChara"));
    if (has("ListScoreTrack") && ListTrack::Instance)
        ListTrack::Instance->SetListScoreTrack(info.data.at("ListScoreTrack"));
    if (!info.statistics.empty() && info.statistics[0].name.find("ELO Ranking") != std::string::npos)
        g->EloRank = static_cast<int>(info.statistics[0].value);
    // Last, so that the menu starts with the globals and the catalogs already filled.
    SceneS::Instance->ChangeScene("MenuS");
}

void LoginS::ClickGuest() {
    if (isProgress) return;
    if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxButton);
    isProgress = true;
    ShowLoginButton(false);
    LoginBackendWithCustomID();
}

void LoginS::LoginBackendWithCustomID() {
    BackendClient::Of(GetEngine())
        .LoginWithCustomId(
            CustomId(), true,
            [this](const LoginAnswer& a) {
                Log::Info("success login with custom id, isnew: {}", a.newlyCreated ? "True" : "False");
                GlobalVarS* g = GlobalVarS::Instance;
                g->isNewPlayer = a.newlyCreated ? 1 : 0;
                // Set before CallApiGetPlayerInfo, because both the profile request and the outbox
                // lookup go by backendID.
                g->backendID = a.playerId;
                // A new account has nothing to read. A returning guest's progress must be read
                // before the menu, or the next match would write the starting values over it.
                if (a.newlyCreated)
                    GetEngine().LoadScene("MenuS");
                else
                    CallApiGetPlayerInfo();
            },
            [this](const ErrorReport& e) {
                // Lowered before the popup offers its retry, since ClickGuest returns while it is
                // up.
                isProgress = false;
                ShowLoginButton(true);
                ShowError(e, [this, life = Life()] {
                    if (!life.expired()) ClickGuest();
                });
            },
            this);
}

}  // namespace bs
