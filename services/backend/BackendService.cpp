/*
 * Serves the game's HTTP API and runs its background clean-up. The constructor registers the
 * routes; for an API operation, Route wraps a typed handler with sign-in, JSON parsing and the
 * mapping of exceptions to error reports, so a handler only returns an answer or throws. Handlers
 * share one context of store, settings and clock. OpenStore prepares a migrated store to construct
 * the service with. Start then opens the server and starts the janitor thread, and Stop ends both,
 * also from the destructor.
 */
#include "services/backend/BackendService.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <filesystem>

#include "protocol/ApiOperations.h"
#include "protocol/ErrorCode.h"
#include "protocol/ErrorReport.h"
#include "protocol/FieldReader.h"
#include "services/backend/Accounts.h"
#include "services/backend/ApiError.h"
#include "services/backend/Characters.h"
#include "services/backend/Content.h"
#include "services/backend/Coupons.h"
#include "services/backend/Idempotency.h"
#include "services/backend/PlayerData.h"
#include "services/backend/RealtimeTokens.h"
#include "services/backend/Schema.h"
#include "services/backend/ServerFunctions.h"
#include "services/backend/Shop.h"
#include "services/backend/Statistics.h"
#include "services/common/Crypto.h"
#include "services/common/StoreError.h"
#include "services/common/UnicodeText.h"

namespace bs {

namespace {

// An httpThreads setting above 0 wins; 0 or less takes the store's figure.
HttpServiceOptions HttpOptions(const ServerSettings& s, const Store& store) {
    HttpServiceOptions o = s.HttpOptions();
    o.host = s.backendHost;
    o.port = s.backendPort;
    // Sized to the store: more workers than it can serve at once would only wait inside it.
    o.threads = s.httpThreads > 0 ? s.httpThreads : store.Parallelism();
    o.tlsCert = s.tlsCert;
    o.tlsKey = s.tlsKey;
    return o;
}

// The prefix is matched with its exact case: "Bearer ab12" gives "ab12", while "bearer ab12" or a
// bare "Bearer " gives an empty string, which Authenticate refuses as not signed in.
std::string TicketOf(const HttpServerRequest& req) {
    const std::string auth = req.Header("Authorization");
    static const std::string bearer = "Bearer ";
    if (auth.size() > bearer.size() && auth.compare(0, bearer.size(), bearer) == 0)
        return auth.substr(bearer.size());
    return "";
}

// Messages can repeat text the client sent. With the replace handler, bytes that are not valid
// UTF-8 become replacement characters; the default handler would throw while the error itself is
// being written.
void WriteError(HttpServerResponse& res, const ErrorReport& report) {
    res.status = report.status;
    res.SetContent(report.ToJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                   "application/json");
}

}  // namespace

// The context refers to the settings member, not to the parameter s. The lambdas registered below
// capture this, so the object must stay at its address while the server can call them.
BackendService::BackendService(Store& store, const ServerSettings& s, Clock clock)
    : settings(s),
      context{store, settings, std::move(clock)},
      social(s.graphUrl, s.socialAppId, s.socialAppSecret),
      realtimeTokens(s),
      play(s.webRoot, "/play"),
      http(HttpOptions(s, store)) {
    store.observer = [this](const char* kind, double seconds) { metrics.ObserveStorage(kind, seconds); };

    Route<CustomLogin>([this](const Session&, const CustomLogin::Request& q) {
        if (UnicodeText::Length(q.customId) < settings.customIdMinLength)
            throw ApiError(
                400, ErrorCode::InvalidField,
                fmt::format("a custom id must have at least {} characters", settings.customIdMinLength),
                {{"field", "customId"}});
        // The custom id is the credential of its account: it is kept only as a hash.
        return Accounts::Login(context, "custom", Crypto::Sha256Hex(q.customId), q.createAccount);
    });
    Route<SocialLogin>([this](const Session&, const SocialLogin::Request& q) {
        // The title is compared first, so a request meant for another title is refused before its
        // access token is looked up.
        if (q.titleId != settings.titleId)
            throw ApiError(
                400, ErrorCode::TitleMismatch,
                fmt::format("this backend serves the title \"{}\", not \"{}\"", settings.titleId, q.titleId));
        std::string user = social.UserIdOf(q.accessToken, context.NowSeconds());
        return Accounts::Login(context, "social", user, q.createAccount);
    });
    Route<GetPlayerInfo>([this](const Session& session, const GetPlayerInfo::Request& q) {
        return PlayerData::Info(context, session, q);
    });
    Route<UpdatePlayerData>([this](const Session& session, const UpdatePlayerData::Request& q) {
        return UpdatePlayerData::Answer{PlayerData::Update(context, session, q.data)};
    });
    Route<UpdateDisplayName>([this](const Session& session, const UpdateDisplayName::Request& q) {
        return UpdateDisplayName::Answer{Accounts::SetDisplayName(context, session, q.displayName)};
    });
    Route<GetStoreItems>(
        [this](const Session&, const GetStoreItems::Request& q) { return Shop::Items(context, q); });
    Route<PurchaseItem>([this](const Session& session, const PurchaseItem::Request& q) {
        return Shop::Purchase(context, session, q);
    });
    Route<GrantCharacter>([this](const Session& session, const GrantCharacter::Request& q) {
        return Characters::Grant(context, session, q);
    });
    Route<ListCharacters>([this](const Session& session, const ListCharacters::Request&) {
        return Characters::List(context, session);
    });
    Route<ExecuteFunction>([this](const Session& session, const ExecuteFunction::Request& q) {
        return ServerFunctions::Execute(context, session, q);
    });
    Route<RedeemCoupon>([this](const Session& session, const RedeemCoupon::Request& q) {
        return Coupons::Redeem(context, session, q);
    });
    Route<GetLeaderboard>([this](const Session&, const GetLeaderboard::Request& q) {
        return Statistics::Leaderboard(context, q);
    });
    Route<GetRealtimeToken>([this](const Session& session, const GetRealtimeToken::Request& q) {
        return realtimeTokens.Issue(context, session, q);
    });

    // The browser game, and the other pages allowed to call the API: a browser sends a
    // preflight before each call with a ticket or a JSON body.
    play.AddRoutes(http);
    // The page's one look-up before it can sign in: where the social network's login dialog is
    // and the game's application id there (the backend is the page's own origin).
    http.Get(
        "/play/services.json",
        [this](const HttpServerRequest&, HttpServerResponse& res) {
            StaticFiles::SetPageHeaders(res);
            // Without caching, a changed setting reaches the page the next time it asks.
            res.SetHeader("Cache-Control", "no-store");
            res.SetContent(nlohmann::json{{"socialUrl", settings.graphUrl},
                                          {"socialAppId", settings.socialAppId},
                                          {"titleId", settings.titleId}}
                               .dump(),
                           "application/json");
        },
        HttpService::Runs::Inline);
    // A browser blocks a cross-origin call that carries a custom header missing from this list, so
    // a new request header for the web client has to be added here as well.
    http.SetCors(CorsPolicy(settings.webOrigins, "GET, POST",
                            "Content-Type, Authorization, Idempotency-Key, Accept, X-Request-Id", 600));

    http.Get("/healthz", [this](const HttpServerRequest&, HttpServerResponse& res) {
        try {
            // The query makes the check cover the store and not just the process. The failure's
            // text goes to the log, while the caller gets only a general status.
            context.store.Read([](StoreTx& tx) { tx.QueryOne("SELECT 1"); });
            res.SetContent(nlohmann::json{{"status", "ok"}, {"store", context.store.Name()}}.dump(),
                           "application/json");
        } catch (const std::exception& e) {
            spdlog::error("health check: the store failed: {}", e.what());
            res.status = 503;
            res.SetContent(nlohmann::json{{"status", "store unavailable"}}.dump(), "application/json");
        }
    });
    // On the I/O thread: the figures stay readable while the workers are all busy.
    http.Get(
        "/metrics",
        [this](const HttpServerRequest&, HttpServerResponse& res) {
            res.SetContent(metrics.Text(), "text/plain; version=0.0.4");
        },
        HttpService::Runs::Inline);
    // Every answer counts, those the HTTP layer gives by itself included.
    http.SetObserver([this](const std::string& route, int status, double seconds) {
        metrics.CountRequest(route, status, seconds);
    });
    // What reached no handler (unknown path, wrong method, an unreadable or too large request,
    // a full queue) still answers in the error format.
    http.SetErrorAnswer([this](const HttpServerRequest& req, HttpServerResponse& res) {
        ErrorReport r;
        r.status = res.status;
        // Route filled this map by path, so a too large body sent to /v1/player/data is reported
        // as "Update player data". An unregistered path stands for itself.
        auto title = titles.find(req.path);
        r.operation = title != titles.end() ? title->second : req.path;
        r.requestId = Crypto::RandomHex(8);
        switch (res.status) {
            case 413:
                r.code = ErrorCode::BodyTooLarge;
                r.message = fmt::format("the request body is larger than this server accepts ({} bytes)",
                                        settings.maxBodyBytes);
                break;
            case 404:
                r.code = ErrorCode::UnknownOperation;
                r.message = "there is no such operation (" + req.method + " " + req.path + ")";
                break;
            case 503:
                r.code = ErrorCode::ServerBusy;
                r.message = "the server is busy right now; nothing was done; try again in a moment";
                break;
            case 500:
                r.code = ErrorCode::Internal;
                r.message = "the server failed on this request";
                break;
            default:
                // Any other status, such as one for a wrong method, is turned into 400 here.
                // WriteError copies the report's status to the response, so the client sees 400
                // too.
                r.status = 400;
                r.code = ErrorCode::MalformedRequest;
                r.message = "the request could not be read as HTTP";
        }
        // The headers set so far are put aside while the error body is written, then restored as a
        // whole, replacing whatever SetContent did to them.
        auto headers = std::move(res.headers);
        WriteError(res, r);
        res.headers = std::move(headers);
    });
}

BackendService::~BackendService() {
    Stop();
}

// Registers one operation under its path. The handler is copied into the route's lambda and runs
// last, after the ticket, the body and the fields have been accepted. Its answer becomes a 200,
// and an exception from any of these steps becomes an error report.
template <class Op, class Handler>
void BackendService::Route(Handler handler) {
    titles[Op::path] = Op::title;
    http.Post(Op::path, [this, handler](const HttpServerRequest& req, HttpServerResponse& res) {
        ErrorReport error;
        error.operation = Op::title;
        try {
            Session session;
            // Sign-in comes before parsing, so a caller without a valid ticket gets 401 even when
            // the body is malformed. Operations that need no ticket run with an empty playerId.
            if constexpr (Op::needsTicket) session = Accounts::Authenticate(context, TicketOf(req));
            const auto body = FieldReader::ParseObject(req.body);
            // This tests whether Op declares a member named idempotent, not its value: declaring
            // it as false would still turn the key handling on.
            if constexpr (requires { Op::idempotent; })
                session.call = Idempotency::CallOf(req.Header(Idempotency::header), Op::path, body);
            auto request = Op::Request::FromJson(body);
            auto answer = handler(session, request);
            res.status = 200;
            res.SetContent(answer.ToJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                           "application/json");
            return;
        } catch (const ApiError& e) {
            error.status = e.status;
            error.code = e.code;
            error.message = e.message;
            error.details = e.details;
        } catch (const ProtocolError& e) {
            // An empty field means the body as a whole was at fault. Otherwise the field's name
            // starts the sentence: an update with an empty data map answers "data holds no key",
            // with "data" in the details.
            error.status = 400;
            error.code = e.field.empty() ? ErrorCode::MalformedRequest : ErrorCode::InvalidField;
            error.message = e.field.empty() ? e.problem : e.field + " " + e.problem;
            if (!e.field.empty()) error.details["field"] = e.field;
        } catch (const StoreError& e) {
            error.status = 503;
            error.code = ErrorCode::StorageUnavailable;
            error.message = "the game's data store is not available right now; try again in a moment";
            // The id is made before logging so that the log line and the client's report carry the
            // same one. The cause is only logged; the client reads a general sentence.
            error.requestId = Crypto::RandomHex(8);
            spdlog::error("{} {}: store failure: {}", Op::path, error.requestId, e.what());
        } catch (const std::exception& e) {
            error.status = 500;
            error.code = ErrorCode::Internal;
            error.message = "the server failed on this request";
            error.requestId = Crypto::RandomHex(8);
            spdlog::error("{} {}: {}", Op::path, error.requestId, e.what());
        }
        if (error.requestId.empty()) error.requestId = Crypto::RandomHex(8);
        WriteError(res, error);
    });
}

void BackendService::Start() {
    http.Start();
    if (!settings.webRoot.empty()) {
        std::error_code ec;
        // The error_code overload does not throw: a path that cannot be examined counts as no
        // folder and leads to the warning, and the service keeps running.
        if (std::filesystem::is_directory(settings.webRoot, ec))
            spdlog::info("serving the browser game from {} at {}", settings.webRoot, PlayUrl());
        else
            spdlog::warn("web.root {} is not a folder: {} answers that the game is not installed",
                         settings.webRoot, PlayUrl());
    }
    janitor = std::thread([this] { Janitor(); });
}

void BackendService::Stop() {
    {
        // Setting the flag under the mutex keeps the wake-up from falling between the janitor's
        // check of stopping and its wait, which would delay the stop by up to a minute.
        std::lock_guard lock(janitorMutex);
        stopping = true;
    }
    janitorWake.notify_all();
    // Waits for a purge in progress to finish. The joinable test lets the destructor call Stop
    // again after an explicit stop, or without any Start.
    if (janitor.joinable()) janitor.join();
    http.Stop();
}

void BackendService::Janitor() {
    std::unique_lock lock(janitorMutex);
    // wait_for returns the predicate's value: false after a quiet minute, which runs a round, and
    // true once stopping is set, which ends the loop. The first purge therefore comes a minute
    // after the start.
    while (!janitorWake.wait_for(lock, std::chrono::minutes(1), [this] { return stopping; })) {
        // The purge runs unlocked, so Stop can set its flag meanwhile instead of blocking on the
        // store's work.
        lock.unlock();
        try {
            auto removed = Accounts::PurgeExpiredSessions(context);
            if (removed > 0) spdlog::info("removed {} expired sessions", removed);
            auto keys = Idempotency::Purge(context);
            if (keys > 0) spdlog::info("forgot {} idempotency keys older than a day", keys);
        } catch (const std::exception& e) {
            // An exception leaving the thread would end the process. A failed session purge also
            // skips the idempotency keys for this round; the next round tries both again.
            spdlog::warn("removing expired sessions failed: {}", e.what());
        }
        lock.lock();
    }
}

std::unique_ptr<Store> BackendService::OpenStore(const ServerSettings& settings) {
    auto store = Store::Open(settings.storage);
    // Migrations run before the catalog check, which can then count on the current schema.
    int version = store->Migrate(Schema::Migrations(store->GetDialect()));
    spdlog::info("store {} at schema version {}", store->Name(), version);
    if (!Content::IsLoaded(*store)) {
        try {
            auto s = Content::Load(*store, settings.contentDir);
            spdlog::info("loaded {} characters and {} store items from {}", s.characters, s.storeItems,
                         settings.contentDir);
        } catch (const std::exception& e) {
            // A failed load is not fatal: the store is still returned, without a loaded catalog,
            // and the next call of OpenStore tries again because IsLoaded is still false.
            spdlog::warn("the catalog is empty and could not be loaded: {}", e.what());
        }
    }
    return store;
}

}  // namespace bs
