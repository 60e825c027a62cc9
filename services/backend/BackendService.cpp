#include "services/backend/BackendService.h"

#include <httplib.h>
#include <spdlog/spdlog.h>

#include <chrono>

#include "protocol/ApiOperations.h"
#include "protocol/ErrorCode.h"
#include "protocol/ErrorReport.h"
#include "protocol/FieldReader.h"
#include "services/backend/Accounts.h"
#include "services/backend/ApiError.h"
#include "services/backend/Characters.h"
#include "services/backend/Content.h"
#include "services/backend/Coupons.h"
#include "services/backend/PlayerData.h"
#include "services/backend/RealtimeTokens.h"
#include "services/backend/Schema.h"
#include "services/backend/ServerFunctions.h"
#include "services/backend/Shop.h"
#include "services/backend/Statistics.h"
#include "services/common/Crypto.h"
#include "services/common/StoreError.h"

namespace bs {

namespace {

HttpServiceOptions HttpOptions(const ServerSettings& s) {
    HttpServiceOptions o;
    o.host = s.backendHost;
    o.port = s.backendPort;
    o.threads = s.httpThreads;
    o.maxBodyBytes = static_cast<size_t>(s.maxBodyBytes);
    o.tlsCert = s.tlsCert;
    o.tlsKey = s.tlsKey;
    return o;
}

std::string TicketOf(const httplib::Request& req) {
    const std::string& auth = req.get_header_value("Authorization");
    static const std::string bearer = "Bearer ";
    if (auth.size() > bearer.size() && auth.compare(0, bearer.size(), bearer) == 0) return auth.substr(bearer.size());
    return "";
}

void WriteError(httplib::Response& res, ErrorReport report) {
    res.status = report.status;
    res.set_content(report.ToJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

}  // namespace

BackendService::BackendService(Store& store, const ServerSettings& s, Clock clock)
    : settings(s),
      context{store, settings, std::move(clock)},
      social(s.graphUrl, s.socialAppId, s.socialAppSecret),
      realtimeTokens(s),
      http(HttpOptions(s)) {
    store.observer = [this](const char* kind, double seconds) { metrics.ObserveStorage(kind, seconds); };

    Route<CustomLogin>([this](const Session&, const CustomLogin::Request& q) {
        if (static_cast<int64_t>(q.customId.size()) < settings.customIdMinLength)
            throw ApiError(400, ErrorCode::InvalidField,
                           fmt::format("a custom id must have at least {} characters", settings.customIdMinLength),
                           {{"field", "customId"}});
        // The custom id is the credential of its account: it is kept only as a hash.
        return Accounts::Login(context, "custom", Crypto::Sha256Hex(q.customId), q.createAccount);
    });
    Route<SocialLogin>([this](const Session&, const SocialLogin::Request& q) {
        if (q.titleId != settings.titleId)
            throw ApiError(400, ErrorCode::TitleMismatch,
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
    Route<GetStoreItems>([this](const Session&, const GetStoreItems::Request& q) { return Shop::Items(context, q); });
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

    auto& server = http.Server();
    server.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
        try {
            context.store.Read([](StoreTx& tx) { tx.QueryOne("SELECT 1"); });
            res.set_content(nlohmann::json{{"status", "ok"}, {"store", context.store.Name()}}.dump(), "application/json");
        } catch (const std::exception& e) {
            spdlog::error("health check: the store failed: {}", e.what());
            res.status = 503;
            res.set_content(nlohmann::json{{"status", "store unavailable"}}.dump(), "application/json");
        }
    });
    server.Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(metrics.Text(), "text/plain; version=0.0.4");
    });
    // Anything that reached no handler (unknown path, wrong method, too large a body) still
    // answers in the error format.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        ErrorReport r;
        r.status = res.status;
        r.operation = req.path;
        if (res.status == 413) {
            r.code = ErrorCode::BodyTooLarge;
            r.message = "the request body is larger than this server accepts";
        } else if (res.status == 404 || res.status == 405) {
            r.status = 404;
            r.code = ErrorCode::UnknownOperation;
            r.message = "there is no such operation (" + req.method + " " + req.path + ")";
        } else {
            r.code = ErrorCode::MalformedRequest;
            r.message = "the request could not be read";
        }
        WriteError(res, r);
        return httplib::Server::HandlerResponse::Handled;
    }));
    server.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
        ErrorReport r;
        r.status = 500;
        r.code = ErrorCode::Internal;
        r.operation = req.path;
        r.message = "the server failed on this request";
        WriteError(res, r);
    });
}

BackendService::~BackendService() { Stop(); }

template <class Op, class Handler>
void BackendService::Route(Handler handler) {
    http.Server().Post(Op::path, [this, handler](const httplib::Request& req, httplib::Response& res) {
        const auto start = std::chrono::steady_clock::now();
        ErrorReport error;
        error.operation = Op::title;
        bool failed = true;
        try {
            Session session;
            if constexpr (Op::needsTicket) session = Accounts::Authenticate(context, TicketOf(req));
            auto request = Op::Request::FromJson(FieldReader::ParseObject(req.body));
            auto answer = handler(session, request);
            res.status = 200;
            res.set_content(answer.ToJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                            "application/json");
            failed = false;
        } catch (const ApiError& e) {
            error.status = e.status;
            error.code = e.code;
            error.message = e.message;
            error.details = e.details;
        } catch (const ProtocolError& e) {
            error.status = 400;
            error.code = e.field.empty() ? ErrorCode::MalformedRequest : ErrorCode::InvalidField;
            error.message = e.field.empty() ? e.problem : e.field + " " + e.problem;
            if (!e.field.empty()) error.details["field"] = e.field;
        } catch (const StoreError& e) {
            error.status = 503;
            error.code = ErrorCode::StorageUnavailable;
            error.message = "the game's data store is not available right now; try again in a moment";
            error.requestId = Crypto::RandomHex(8);
            spdlog::error("{} {}: store failure: {}", Op::path, error.requestId, e.what());
        } catch (const std::exception& e) {
            error.status = 500;
            error.code = ErrorCode::Internal;
            error.message = "the server failed on this request";
            error.requestId = Crypto::RandomHex(8);
            spdlog::error("{} {}: {}", Op::path, error.requestId, e.what());
        }
        if (failed) {
            if (error.requestId.empty()) error.requestId = Crypto::RandomHex(8);
            WriteError(res, error);
        }
        metrics.CountRequest(Op::path, res.status,
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    });
}

void BackendService::Start() {
    http.Start();
    janitor = std::thread([this] { Janitor(); });
}

void BackendService::Stop() {
    {
        std::lock_guard lock(janitorMutex);
        stopping = true;
    }
    janitorWake.notify_all();
    if (janitor.joinable()) janitor.join();
    http.Stop();
}

void BackendService::Janitor() {
    std::unique_lock lock(janitorMutex);
    while (!janitorWake.wait_for(lock, std::chrono::minutes(1), [this] { return stopping; })) {
        lock.unlock();
        try {
            auto removed = Accounts::PurgeExpiredSessions(context);
            if (removed > 0) spdlog::info("removed {} expired sessions", removed);
        } catch (const std::exception& e) {
            spdlog::warn("removing expired sessions failed: {}", e.what());
        }
        lock.lock();
    }
}

std::unique_ptr<Store> BackendService::OpenStore(const ServerSettings& settings) {
    auto store = Store::Open(settings.storage);
    int version = store->Migrate(Schema::Migrations(store->GetDialect()));
    spdlog::info("store {} at schema version {}", store->Name(), version);
    if (!Content::IsLoaded(*store)) {
        try {
            auto s = Content::Load(*store, settings.contentDir);
            spdlog::info("loaded {} characters and {} store items from {}", s.characters, s.storeItems, settings.contentDir);
        } catch (const std::exception& e) {
            spdlog::warn("the catalog is empty and could not be loaded: {}", e.what());
        }
    }
    return store;
}

}  // namespace bs
