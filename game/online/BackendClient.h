#pragma once
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Engine.h"
#include "online/HttpClient.h"
#include "protocol/ApiOperations.h"
#include "protocol/ErrorReport.h"

namespace bs {

class Behaviour;

// The game's side of the backend API: one asynchronous call per operation. Each call sends one
// request on the HTTP client's worker threads and delivers exactly one of its two callbacks on
// the main thread between frames. The failure carries the error report, whose Report() text is
// what the game shows. With an owner, the answer is dropped when the owner has been destroyed by
// then.
//
// Writes that move coins or items (purchase, grant, coupon, server functions) carry an
// Idempotency-Key of their own and are sent again with it, up to three times in all, when no
// answer came (a timeout, a broken connection): the backend does such a call once however
// often it arrives. An answer, a refusal included, is never sent again; every other call is
// sent once.
//
// The session ticket of the last successful login is kept in memory only and sent with every
// later call.
class BackendClient : public EngineSystem {
public:
    template <class Op>
    using Success = std::function<void(const typename Op::Answer&)>;
    using Failure = std::function<void(const ErrorReport&)>;

    // The answer to a write sent again from the progress outbox: the status (0 when no answer
    // came), the answer's body on success and the error report otherwise.
    struct RawAnswer {
        int status = 0;
        nlohmann::json body;
        ErrorReport error;
        bool Ok() const { return status >= 200 && status < 300; }
    };

    explicit BackendClient(Engine& engine, std::string baseUrl = "");
    // The engine's client, added on first use.
    static BackendClient& Of(Engine& engine);

    void SetBaseUrl(std::string url);
    const std::string& BaseUrl() const { return baseUrl; }
    bool SignedIn() const { return !ticket.empty(); }
    const std::string& PlayerId() const { return playerId; }
    void SignOut();

    void LoginWithCustomId(const std::string& customId, bool createAccount,
                           Success<bs::CustomLogin> onSuccess, Failure onFailure,
                           const Behaviour* owner = nullptr);
    void LoginWithSocial(const std::string& titleId, const std::string& accessToken, bool createAccount,
                         Success<bs::SocialLogin> onSuccess, Failure onFailure,
                         const Behaviour* owner = nullptr);
    void GetPlayerInfo(const bs::GetPlayerInfo::Request& request, Success<bs::GetPlayerInfo> onSuccess,
                       Failure onFailure, const Behaviour* owner = nullptr);
    void UpdatePlayerData(const std::map<std::string, std::string>& data,
                          Success<bs::UpdatePlayerData> onSuccess, Failure onFailure,
                          const Behaviour* owner = nullptr);
    void UpdateDisplayName(const std::string& displayName, Success<bs::UpdateDisplayName> onSuccess,
                           Failure onFailure, const Behaviour* owner = nullptr);
    void GetStoreItems(const std::string& storeId, Success<bs::GetStoreItems> onSuccess, Failure onFailure,
                       const Behaviour* owner = nullptr);
    void PurchaseItem(const std::string& storeId, const std::string& currency, const std::string& itemId,
                      int64_t price, Success<bs::PurchaseItem> onSuccess, Failure onFailure,
                      const Behaviour* owner = nullptr);
    void GrantCharacter(const std::string& catalogVersion, const std::string& itemId,
                        const std::string& characterName, Success<bs::GrantCharacter> onSuccess,
                        Failure onFailure, const Behaviour* owner = nullptr);
    void ListCharacters(Success<bs::ListCharacters> onSuccess, Failure onFailure,
                        const Behaviour* owner = nullptr);
    void ExecuteFunction(const std::string& functionName, const nlohmann::json& functionParameter,
                         Success<bs::ExecuteFunction> onSuccess, Failure onFailure,
                         const Behaviour* owner = nullptr);
    void RedeemCoupon(const std::string& couponCode, const std::string& catalogVersion,
                      Success<bs::RedeemCoupon> onSuccess, Failure onFailure,
                      const Behaviour* owner = nullptr);
    void GetLeaderboard(const std::string& statisticName, int64_t startPosition, int64_t maxResults,
                        Success<bs::GetLeaderboard> onSuccess, Failure onFailure,
                        const Behaviour* owner = nullptr);
    void GetRealtimeToken(const std::string& applicationId, Success<bs::GetRealtimeToken> onSuccess,
                          Failure onFailure, const Behaviour* owner = nullptr);

    // A write kept by the caller (the progress outbox): the operation's path, its request body
    // and, when it has one, the Idempotency-Key it was first sent with, which it keeps however
    // often it is sent. Sent once per call; onDone always runs.
    void SendKept(const std::string& path, const std::string& body, const std::string& idempotencyKey,
                  std::function<void(const RawAnswer&)> onDone);

    // Runs whenever the backend answered a call (whatever the status): it is reachable again.
    std::function<void()> onAnswered;

    // 128 bits from the system's random source: a key must never come back for another call.
    static std::string NewIdempotencyKey();

private:
    template <class Op>
    void Call(const typename Op::Request& request, Success<Op> onSuccess, Failure onFailure,
              const Behaviour* owner);
    void KeepLogin(const LoginAnswer& answer);
    HttpRequest NewRequest(const std::string& path, bool needsTicket, std::string body) const;
    // The report of a call that failed: no answer, or an answer that is not a success.
    ErrorReport FailureOf(const HttpResponse& r);

    Engine& engine;
    std::string baseUrl;
    std::string ticket;
    std::string playerId;
};

}  // namespace bs
