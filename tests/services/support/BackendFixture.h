/*
 * Gives the backend tests a running server, a small HTTP client and short helpers for the API
 * calls they repeat. For each test, settings are built around a temporary directory and a store
 * kind, the host is started from them, and requests go through Api, which turns each response into
 * an Answer. Most checks can thus look at the server from outside, while the ledger helper reads
 * the store directly. The host must stop before its database schema is dropped, and the temporary
 * directory outlives both.
 */
#pragma once
#include <gtest/gtest.h>
#include <httplib.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "services/backend/Accounts.h"
#include "services/backend/BackendService.h"
#include "services/backend/Content.h"
#include "services/backend/Coupons.h"
#include "services/backend/Idempotency.h"
#include "services/backend/SocialVerifier.h"
#include "services/common/Crypto.h"
#include "services/common/Store.h"
#include "services/common/UrlText.h"
#include "services/host/ServiceHost.h"

namespace bs::test {

using nlohmann::json;

// One answer of the backend.
struct Answer {
    // Stays 0 when no response arrived at all, which tells a failed connection from an HTTP error.
    int status = 0;
    json body;
    // contains() is false for anything but an object, so a missing or unparsable body gives an
    // empty code instead of an exception.
    std::string Code() const { return body.contains("error") ? body["error"].value("code", "") : ""; }
    std::string Report() const { return body.value("report", ""); }
};

// A small HTTP client of the API; each thread of a test uses its own.
class Api {
public:
    explicit Api(const std::string& url) : client(url) {
        client.set_connection_timeout(5);
        client.set_read_timeout(30);
        // Sends small requests at once instead of letting TCP hold them back to be merged.
        client.set_tcp_nodelay(true);
    }
    Answer Post(const std::string& path, const json& body, const std::string& ticket = "") {
        return PostRaw(path, body.dump(), ticket);
    }
    // Takes the body as text, so a test can send something that is not valid JSON, which Post
    // cannot do because it serialises a json value. With an empty ticket no Authorization header
    // is sent.
    Answer PostRaw(const std::string& path, const std::string& body, const std::string& ticket = "") {
        httplib::Headers headers;
        if (!ticket.empty()) headers.emplace("Authorization", "Bearer " + ticket);
        auto res = client.Post(path.c_str(), headers, body, "application/json");
        Answer a;
        if (!res) return a;
        a.status = res->status;
        // With exceptions turned off, text that is not JSON gives a discarded value and the status
        // is still returned.
        a.body = json::parse(res->body, nullptr, false);
        return a;
    }
    httplib::Client client;
};

// The ticket is what Call sends as the bearer token, so a Player with an empty ticket makes
// requests without authorization.
struct Player {
    std::string id;
    std::string ticket;
};

// Writes a small catalog of its own: dancers a and b owned from the start, c and d for sale.
inline std::string WriteTestContent(const std::filesystem::path& dir) {
    // Creates the parent directory as well, so both files below have a place to go.
    std::filesystem::create_directories(dir / "backend");
    // The ownership flags appear both as numbers and as strings, so the reader of this file has to
    // cope with either. The stream is a temporary and closes at the end of the statement, so the
    // file is complete before the path is returned.
    std::ofstream(dir / "characters.json") << R"({"list":[
        {"name":"Ada","id":"a","isOwned":1},{"name":"Bo","id":"b","isOwned":"1"},
        {"name":"Cy","id":"c","isOwned":0},{"name":"Di","id":"d","isOwned":"0"}]})";
    // Only c has a price of its own, 100. There is no entry for d, which leaves the default of
    // 250.
    std::ofstream(dir / "backend" / "store.json")
        << R"({"storeId":"charactershop","currency":"CO","defaultPrice":250,"prices":{"c":100}})";
    return dir.string();
}

// The store under test: "sqlite" always; "postgres" when scripts/test has started a server and
// named it in BS_TEST_POSTGRES (a libpq connection string). Each test gets a schema of its own.
inline bool PostgresAvailable() {
    const char* url = std::getenv("BS_TEST_POSTGRES");
    // A variable that is set but empty counts as absent.
    return url && *url;
}

// Owns its directory and removes it when destroyed. Pass it by reference, as TestSettings does,
// because the destructor of a copy would delete the directory while the original still uses it.
class TempDir {
public:
    TempDir() {
        path = std::filesystem::temp_directory_path() / ("bs-test-" + Crypto::RandomHex(6));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        // The error_code form reports failure without throwing, which matters inside a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

inline ServerSettings TestSettings(const std::string& storeKind, const TempDir& dir) {
    ServerSettings s = ServerSettings::LocalDev(dir.path.string(), WriteTestContent(dir.path / "content"));
    s.httpThreads = 80;
    s.storage.kind = storeKind;
    if (storeKind == "postgres") {
        // getenv returns null for an unset variable, so PostgresAvailable must have been checked
        // first, as SetUp does.
        s.storage.postgresUrl = std::getenv("BS_TEST_POSTGRES");
        // The random name keeps tests apart although they share one database server.
        s.storage.postgresSchema = "t_" + Crypto::RandomHex(6);
        s.storage.postgresPool = 16;
    }
    s.socialAppSecret = "test-app-secret-0123456789";
    s.realtimeSecret = "test-realtime-secret-0123456789";
    return s;
}

// The real services (backend and social-dev) on free loopback ports for one test, with a clock
// the test moves by hand. Parameterised by the store kind.
class BackendTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // Skipping returns from SetUp before the host is created. GoogleTest still calls TearDown,
        // hence the null checks there.
        if (GetParam() == "postgres" && !PostgresAvailable())
            GTEST_SKIP() << "BS_TEST_POSTGRES is not set (scripts/test starts a PostgreSQL server)";
        spdlog::set_level(spdlog::level::warn);
        settings = TestSettings(GetParam(), dir);
        // Runs after the defaults are set and before the host is built, so a derived fixture can
        // change any setting and the host will start with it.
        Configure(settings);
        host = std::make_unique<ServiceHost>(settings, ServiceHost::Roles{true, true},
                                             [this] { return nowMs.load(); });
        host->Start();
        api = std::make_unique<Api>(host->BackendUrl());
    }
    void TearDown() override {
        // The services stop first, so none is still using the schema when it is dropped.
        if (host) host->Stop();
        if (host && GetParam() == "postgres") DropSchema();
    }
    virtual void Configure(ServerSettings&) {}

    void DropSchema() {
        // Works on a copy with the schema name cleared, so this connection is not opened for the
        // schema it is about to drop. The name itself is still read from settings, and CASCADE
        // removes the tables along with it.
        auto s = settings.storage;
        s.postgresSchema.clear();
        auto store = Store::Open(s);
        store->Write([&](StoreTx& tx) {
            tx.Script("DROP SCHEMA IF EXISTS \"" + settings.storage.postgresSchema + "\" CASCADE");
        });
    }

    Player SignIn(const std::string& customId) {
        auto a = api->Post("/v1/login/custom", {{"customId", customId}, {"createAccount", true}});
        // EXPECT is used because ASSERT cannot appear in a function that returns a value.
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return {a.body.value("playerId", ""), a.body.value("sessionTicket", "")};
    }
    // A random id gives each call a new account, so balances and purchases do not mix between
    // players.
    Player NewPlayer() { return SignIn("test-player-" + Crypto::RandomHex(8)); }

    Answer Call(const std::string& path, const json& body, const Player& p) {
        return api->Post(path, body, p.ticket);
    }
    // The amount is a json value and not an integer, so tests can also send strings, fractions or
    // null.
    Answer AddCoin(const Player& p, const json& val) {
        return Call("/v1/functions/execute",
                    {{"functionName", "addCoin"}, {"functionParameter", {{"val", val}}}}, p);
    }
    Answer Function(const Player& p, const std::string& name, const json& args) {
        return Call("/v1/functions/execute", {{"functionName", name}, {"functionParameter", args}}, p);
    }
    // The caller states the price, so a test can offer one that differs from the store's.
    Answer Purchase(const Player& p, const std::string& item, int64_t price) {
        return Call("/v1/store/purchase",
                    {{"storeId", "charactershop"}, {"currency", "CO"}, {"itemId", item}, {"price", price}},
                    p);
    }
    Answer Grant(const Player& p, const std::string& item, const std::string& name = "") {
        return Call("/v1/characters/grant",
                    {{"catalogVersion", "ver0"}, {"itemId", item}, {"characterName", name}}, p);
    }
    Answer Info(const Player& p, const json& keys = json::array()) {
        return Call("/v1/player/info", {{"keys", keys}}, p);
    }
    int64_t Balance(const Player& p) {
        auto a = Info(p);
        // Returns -1 when the CO entry is missing, which keeps that case apart from a balance of
        // zero.
        return a.body["currencies"].value("CO", int64_t(-1));
    }
    // Sum of the ledger of a player's coins, straight from the store.
    int64_t LedgerSum(const std::string& playerId) {
        int64_t sum = 0;
        // SUM over no rows is NULL, which COALESCE turns into 0. An aggregate without GROUP BY
        // yields one row even then, so a player without entries gets 0.
        host->GetStore()->Read([&](StoreTx& tx) {
            auto row = tx.QueryOne(
                "SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE player_id = $1 AND currency = 'CO'",
                {playerId});
            sum = row->Int(0);
        });
        return sum;
    }
    BackendContext& Context() { return host->Backend()->Context(); }

    // Members are destroyed in reverse order: first the client, then the host, then the clock its
    // callback reads, and the directory last.
    TempDir dir;
    ServerSettings settings;
    std::atomic<int64_t> nowMs{1'800'000'000'000};
    std::unique_ptr<ServiceHost> host;
    std::unique_ptr<Api> api;
};

// Runs each test of the suite once per store kind and uses the kind as the name suffix. The suite
// must derive from BackendTest, whose GetParam() chooses the store.
#define BS_BACKEND_TEST_SUITE(Suite)                                                 \
    INSTANTIATE_TEST_SUITE_P(Stores, Suite, ::testing::Values("sqlite", "postgres"), \
                             [](const auto& info) { return info.param; })

}  // namespace bs::test
