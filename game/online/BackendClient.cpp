/*
 * Turns backend operations into JSON POST requests and hands the parsed answer or an error report
 * to the caller's callbacks. The typed operations fill in a request and go through Call, while
 * SendKept takes a ready body and reports through a single callback. Both build on NewRequest and
 * send failures through FailureOf. A successful login leaves its ticket in the client, and
 * NewRequest adds it to later calls that need one, so a login has to come before those.
 */
#include "online/BackendClient.h"

#include <fmt/format.h>

#include <random>

#include "online/HttpClient.h"
#include "protocol/ErrorCode.h"
#include "protocol/FieldReader.h"

namespace bs {

BackendClient::BackendClient(Engine& e, std::string url) : engine(e) {
    // Goes through the setter so that trailing slashes are dropped here too.
    SetBaseUrl(std::move(url));
}

BackendClient& BackendClient::Of(Engine& engine) {
    if (auto* c = engine.GetSystem<BackendClient>()) return *c;
    return *engine.AddSystem<BackendClient>(engine);
}

void BackendClient::SetBaseUrl(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    // NewRequest joins base and path with nothing between, so the base is kept without a closing
    // slash and the path has to bring the separator.
    baseUrl = std::move(url);
}

void BackendClient::SignOut() {
    // An empty ticket is what SignedIn reads as signed out; the base URL stays.
    ticket.clear();
    playerId.clear();
}

void BackendClient::KeepLogin(const LoginAnswer& answer) {
    ticket = answer.sessionTicket;
    playerId = answer.playerId;
}

std::string BackendClient::NewIdempotencyKey() {
    std::random_device random;
    // Four 32-bit numbers, each padded to 8 hex digits, give a key of 32 characters even when a
    // number is small.
    return fmt::format("{:08x}{:08x}{:08x}{:08x}", random(), random(), random(), random());
}

HttpRequest BackendClient::NewRequest(const std::string& path, bool needsTicket, std::string body) const {
    HttpRequest http;
    http.method = "POST";
    http.url = baseUrl + path;
    http.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    // Without a ticket the request still goes out, only without this header; nothing is refused on
    // this side.
    if (needsTicket && !ticket.empty()) http.headers.emplace_back("Authorization", "Bearer " + ticket);
    http.body = std::move(body);
    return http;
}

ErrorReport BackendClient::FailureOf(const HttpResponse& r) {
    ErrorReport e;
    // A transport error means there is no HTTP answer to read. Status 0 marks that case, and
    // onAnswered does not run for it.
    if (!r.error.empty()) {
        e.status = 0;
        e.code = ErrorCode::Unreachable;
        e.message = "the game server could not be reached; check the connection and try again";
        e.details["reason"] = r.error;
        return e;
    }
    // Any HTTP status counts, a 500 as much as a 404, because it shows that the server was
    // reached.
    if (onAnswered) onAnswered();
    // The false turns parse exceptions off: text that is not JSON becomes a discarded value. When
    // FromJson does not accept the body, the report is made from the status instead, so a 502 with
    // an HTML page gives BadAnswer and status 502.
    auto body = nlohmann::json::parse(r.body, nullptr, false);
    if (!ErrorReport::FromJson(body, e)) {
        e.status = r.status;
        e.code = ErrorCode::BadAnswer;
        e.message = fmt::format("the game server answered with HTTP status {}", r.status);
    }
    return e;
}

// The path shared by the typed operations: Op supplies the path, the ticket rule, the title and
// the JSON conversions. The template is defined in this source file, so a new operation needs its
// own wrapper here to be usable elsewhere.
template <class Op>
void BackendClient::Call(const typename Op::Request& request, Success<Op> onSuccess, Failure onFailure,
                         const Behaviour* owner) {
    HttpRequest http = NewRequest(Op::path, Op::needsTicket, request.ToJson().dump());
    // Decided at compile time by whether Op has a member called idempotent; its value is not
    // looked at. Repeats are switched on only together with the key, since a repeat without one
    // could be applied twice.
    if constexpr (requires { Op::idempotent; }) {
        // One key for this call, kept when the request is sent again: a credit or purchase
        // whose answer was lost is then done once, not twice.
        http.headers.emplace_back("Idempotency-Key", NewIdempotencyKey());
        http.attempts = 3;
    }
    // Captures this, so the client has to outlive the requests it has in flight.
    auto done = [this, onSuccess = std::move(onSuccess),
                 onFailure = std::move(onFailure)](const HttpResponse& r) {
        auto fail = [&](ErrorReport e) {
            // A report that already names its operation keeps that name.
            if (e.operation.empty()) e.operation = Op::title;
            if (onFailure) onFailure(e);
        };
        // Success is 200 to 299. FailureOf runs onAnswered itself, so the call below covers only
        // the success path and each answer is announced once.
        if (!r.error.empty() || r.status < 200 || r.status >= 300) return fail(FailureOf(r));
        if (onAnswered) onAnswered();
        auto body = nlohmann::json::parse(r.body, nullptr, false);
        typename Op::Answer answer;
        try {
            // A body that is no JSON object is read as an empty one, which leaves it to Op's
            // FromJson to accept missing fields or throw ProtocolError.
            answer = Op::Answer::FromJson(body.is_object() ? body : nlohmann::json::object());
        } catch (const ProtocolError& p) {
            ErrorReport e;
            e.status = r.status;
            // The status stays the HTTP one, so a failure can carry status 200; the code tells it
            // apart.
            e.code = ErrorCode::BadAnswer;
            e.message = "the game server's answer could not be read (" + std::string(p.what()) + ")";
            return fail(e);
        }
        // Stored before onSuccess runs, so that callback can already make calls that need the
        // ticket.
        if constexpr (std::is_same_v<typename Op::Answer, LoginAnswer>) KeepLogin(answer);
        if (onSuccess) onSuccess(answer);
    };
    auto& client = HttpClient::Of(engine);
    if (owner)
        client.Send(std::move(http), *owner, std::move(done));
    else
        client.Send(std::move(http), std::move(done));
}

void BackendClient::SendKept(const std::string& path, const std::string& body, const std::string& key,
                             std::function<void(const RawAnswer&)> onDone) {
    // Uses the ticket held now, not the one from the first sending; the key is the part that must
    // stay the same.
    HttpRequest http = NewRequest(path, true, body);
    if (!key.empty()) http.headers.emplace_back("Idempotency-Key", key);
    HttpClient::Of(engine).Send(std::move(http), [this, onDone = std::move(onDone)](const HttpResponse& r) {
        RawAnswer answer;
        answer.status = r.error.empty() ? r.status : 0;
        if (answer.Ok()) {
            if (onAnswered) onAnswered();
            // An unreadable body becomes a discarded value while Ok() stays true, so onDone has to
            // check the body before using it.
            answer.body = nlohmann::json::parse(r.body, nullptr, false);
        } else {
            answer.error = FailureOf(r);
            if (answer.error.operation.empty()) answer.error.operation = "Saved progress";
        }
        if (onDone) onDone(answer);
    });
}

void BackendClient::LoginWithCustomId(const std::string& customId, bool create, Success<bs::CustomLogin> ok,
                                      Failure no, const Behaviour* owner) {
    Call<bs::CustomLogin>({customId, create}, std::move(ok), std::move(no), owner);
}

void BackendClient::LoginWithSocial(const std::string& titleId, const std::string& token, bool create,
                                    Success<bs::SocialLogin> ok, Failure no, const Behaviour* owner) {
    Call<bs::SocialLogin>({titleId, token, create}, std::move(ok), std::move(no), owner);
}

void BackendClient::GetPlayerInfo(const bs::GetPlayerInfo::Request& q, Success<bs::GetPlayerInfo> ok,
                                  Failure no, const Behaviour* owner) {
    // The bs:: is needed: inside the class the plain name means this method, not the operation
    // type.
    Call<bs::GetPlayerInfo>(q, std::move(ok), std::move(no), owner);
}

void BackendClient::UpdatePlayerData(const std::map<std::string, std::string>& data,
                                     Success<bs::UpdatePlayerData> ok, Failure no, const Behaviour* owner) {
    Call<bs::UpdatePlayerData>({data}, std::move(ok), std::move(no), owner);
}

void BackendClient::UpdateDisplayName(const std::string& name, Success<bs::UpdateDisplayName> ok, Failure no,
                                      const Behaviour* owner) {
    Call<bs::UpdateDisplayName>({name}, std::move(ok), std::move(no), owner);
}

void BackendClient::GetStoreItems(const std::string& storeId, Success<bs::GetStoreItems> ok, Failure no,
                                  const Behaviour* owner) {
    Call<bs::GetStoreItems>({storeId}, std::move(ok), std::move(no), owner);
}

void BackendClient::PurchaseItem(const std::string& storeId, const std::string& currency,
                                 const std::string& itemId, int64_t price, Success<bs::PurchaseItem> ok,
                                 Failure no, const Behaviour* owner) {
    // The braces fill the request by position. Three of the values are strings, so swapping two
    // would still compile.
    Call<bs::PurchaseItem>({storeId, currency, itemId, price}, std::move(ok), std::move(no), owner);
}

void BackendClient::GrantCharacter(const std::string& version, const std::string& itemId,
                                   const std::string& name, Success<bs::GrantCharacter> ok, Failure no,
                                   const Behaviour* owner) {
    Call<bs::GrantCharacter>({version, itemId, name}, std::move(ok), std::move(no), owner);
}

void BackendClient::ListCharacters(Success<bs::ListCharacters> ok, Failure no, const Behaviour* owner) {
    // The empty braces pass a default request, as there is nothing to choose.
    Call<bs::ListCharacters>({}, std::move(ok), std::move(no), owner);
}

void BackendClient::ExecuteFunction(const std::string& name, const nlohmann::json& args,
                                    Success<bs::ExecuteFunction> ok, Failure no, const Behaviour* owner) {
    Call<bs::ExecuteFunction>({name, args}, std::move(ok), std::move(no), owner);
}

void BackendClient::RedeemCoupon(const std::string& code, const std::string& version,
                                 Success<bs::RedeemCoupon> ok, Failure no, const Behaviour* owner) {
    Call<bs::RedeemCoupon>({code, version}, std::move(ok), std::move(no), owner);
}

void BackendClient::GetLeaderboard(const std::string& stat, int64_t start, int64_t max,
                                   Success<bs::GetLeaderboard> ok, Failure no, const Behaviour* owner) {
    // Start and max are both int64_t, so their order here matters and the compiler will not catch
    // a swap.
    Call<bs::GetLeaderboard>({stat, start, max}, std::move(ok), std::move(no), owner);
}

void BackendClient::GetRealtimeToken(const std::string& appId, Success<bs::GetRealtimeToken> ok, Failure no,
                                     const Behaviour* owner) {
    Call<bs::GetRealtimeToken>({appId}, std::move(ok), std::move(no), owner);
}

}  // namespace bs
