/*
 * Starts real server processes and haproxy, then loads them with concurrent clients while one
 * server is killed. Control runs from starting both instances on one fresh schema, through writing
 * the proxy configuration and waiting for its health check, to the client threads. Each thread
 * records its results in its own tally, and after the join the main thread compares these with the
 * rows in the store. The schema is dropped last, once the processes have been told to stop.
 */
#include <filesystem>
#include <set>
#include <thread>

#include "tests/services/support/BackendFixture.h"
#include "tests/support/ServerProcess.h"

namespace bs::test {

namespace {

// Binds to port 0, for which the kernel picks a free port, and reads the number back with
// getsockname. The socket is closed before returning, so that haproxy can bind the port itself.
int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Looks in three fixed directories only; PATH is not consulted.
bool HaproxyInstalled() {
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/usr/local/sbin"})
        if (std::filesystem::exists(std::string(dir) + "/haproxy")) return true;
    return false;
}

}  // namespace

// Stateless instances on one PostgreSQL behind a load balancer: two started at once on a fresh
// store, haproxy in front, 32 clients running result chains through it, one instance killed in
// the middle. Clients send each call again with its key until it is answered; in the end every
// acknowledged write is there exactly once and every balance equals its ledger.
TEST(ScaleOut, TwoInstancesBehindHaproxySurviveTheLossOfOne) {
    if (!PostgresAvailable()) GTEST_SKIP() << "BS_TEST_POSTGRES is not set";
    if (!HaproxyInstalled()) GTEST_SKIP() << "haproxy is not installed (scripts/deps installs it)";
    // Declared before the processes, so it is destroyed after them: the directory holds their data
    // and the proxy's configuration.
    TempDir dir;
    ServerSettings settings = TestSettings("postgres", dir);
    // Both instances get the same database URL and schema. Port 0 lets each take its own free
    // port, which is then learned from its listening line.
    std::vector<std::string> args = {"backend",
                                     "--dev",
                                     "--backend-port",
                                     "0",
                                     "--content-dir",
                                     settings.contentDir,
                                     "--storage-kind",
                                     "postgres",
                                     "--storage-postgres-url",
                                     settings.storage.postgresUrl,
                                     "--storage-postgres-schema",
                                     settings.storage.postgresSchema,
                                     "--log-level",
                                     "error"};
    // Works on a copy of the arguments, so each instance gets its own data directory and the two
    // have only the database in common.
    auto withData = [&](const std::string& name) {
        auto a = args;
        a.insert(a.end(), {"--data-dir", (dir.path / name).string()});
        return a;
    };
    // The same moment, the same fresh schema: they race for the migrations.
    auto first = std::make_unique<ServerProcess>(withData("b1"));
    // Launched before either listening line is read; waiting for the first instance here would let
    // it finish the migrations alone.
    auto second = std::make_unique<ServerProcess>(withData("b2"));
    const std::string url1 = ServerProcess::Address(first->ReadListeningLine(), "backend");
    const std::string url2 = ServerProcess::Address(second->ReadListeningLine(), "backend");
    ASSERT_FALSE(url1.empty()) << "the first instance did not start";
    ASSERT_FALSE(url2.empty()) << "the second instance did not start";

    const int front = FreePort();
    const auto hostPort = [](const std::string& url) { return url.substr(url.find("://") + 3); };
    const auto config = dir.path / "haproxy.cfg";
    // With redispatch, a connection that cannot be made to one server may be retried on the other.
    // Checks run every 300 ms and two failures take a server out, so a dead one leaves the
    // rotation after roughly 600 ms. The stream is a temporary that closes at the end of this
    // statement, so the file is complete before haproxy reads it.
    std::ofstream(config) << "global\n"
                             "    maxconn 2000\n"
                             "defaults\n"
                             "    mode http\n"
                             "    timeout connect 1s\n"
                             "    timeout client 30s\n"
                             "    timeout server 30s\n"
                             "    retries 3\n"
                             "    option redispatch\n"
                             "frontend api\n"
                             "    bind 127.0.0.1:"
                          << front
                          << "\n"
                             "    default_backend backends\n"
                             "backend backends\n"
                             "    balance roundrobin\n"
                             "    option httpchk GET /healthz\n"
                             "    http-check expect status 200\n"
                             "    default-server inter 300ms fall 2 rise 2\n"
                             "    server b1 "
                          << hostPort(url1) << " check\n    server b2 " << hostPort(url2) << " check\n";
    // The option -db keeps haproxy in the foreground, so the started process is the proxy itself
    // and can be stopped through this object.
    ServerProcess haproxy("haproxy", {"-db", "-f", config.string()});
    const std::string url = "http://127.0.0.1:" + std::to_string(front);
    // A 200 through the proxy means that it listens and has at least one healthy instance behind
    // it. The pauses allow about ten seconds for that.
    for (int i = 0; i < 100; ++i) {
        auto health = Api(url).client.Get("/healthz");
        if (health && health->status == 200) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    constexpr int clients = 32;
    constexpr int chains = 24;
    // Each thread writes only its own entry, and the main thread reads the entries after the join,
    // so they need no lock. chainsDone is atomic because the main thread watches it during the
    // run.
    struct Client {
        std::string playerId;
        std::set<std::string> ackedKeys;
        int retries = 0;
        bool done = false;
    };
    std::vector<Client> tally(clients);
    std::atomic<int> chainsDone{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            Api api(url);
            // Limits how long a call can hang on a lost instance before it is sent again.
            api.client.set_read_timeout(5, 0);
            // A call sent again with the same key until it is answered: what a client does
            // when its connection breaks under it.
            auto call = [&](const std::string& path, const json& body, const std::string& ticket,
                            const std::string& key) {
                // The pauses alone add up to ten seconds, far longer than the proxy needs to drop
                // the dead instance.
                for (int attempt = 0; attempt < 200; ++attempt) {
                    httplib::Headers headers;
                    if (!ticket.empty()) headers.emplace("Authorization", "Bearer " + ticket);
                    if (!key.empty()) headers.emplace("Idempotency-Key", key);
                    auto res = api.client.Post(path.c_str(), headers, body.dump(), "application/json");
                    // No response and a 5xx both count as unanswered, since a proxy reports a lost
                    // server with such a status. A 4xx is a real answer and is returned, as
                    // repeating the call would not change it.
                    if (res && res->status < 500)
                        return Answer{res->status, json::parse(res->body, nullptr, false)};
                    ++tally[i].retries;
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                // After the last attempt the default Answer fails the caller's check for 200, and
                // the client stops with done still false.
                return Answer{};
            };
            // Login needs no key: a repeat finds the account that the first attempt created under
            // this custom id.
            auto login = call(
                "/v1/login/custom",
                {{"customId", "scale-out-install-" + std::to_string(i)}, {"createAccount", true}}, "", "");
            if (login.status != 200) return;
            tally[i].playerId = login.body["playerId"];
            const std::string ticket = login.body["sessionTicket"];
            for (int n = 0; n < chains; ++n) {
                json data = {{"songID", std::to_string(n)},
                             {"levelPlayer", "3"},
                             {"expPlayerCurr", "40"},
                             {"expPlayerMax", "150"},
                             {"ListScoreTrack", R"({"list":[{"id":"0","score":"1"}]})"}};
                // These two writes go without a key because they set values: applied twice, they
                // leave the same state. Only addCoin adds to what is there and needs one.
                if (call("/v1/player/data", {{"data", data}}, ticket, "").status != 200) return;
                if (call("/v1/functions/execute",
                         {{"functionName", "updateELORank"}, {"functionParameter", {{"Rank", n}}}}, ticket,
                         "")
                        .status != 200)
                    return;
                // Made once per chain and outside the retry loop, so all attempts of this credit
                // share it while the next chain gets a new one.
                const std::string key =
                    "chain-" + std::to_string(i) + "-" + std::to_string(n) + "-" + Crypto::RandomHex(4);
                auto coins =
                    call("/v1/functions/execute",
                         {{"functionName", "addCoin"}, {"functionParameter", {{"val", 75}}}}, ticket, key);
                if (coins.status != 200) return;
                // Noted only after a 200, so the set holds exactly the credits that the client was
                // told had happened.
                tally[i].ackedKeys.insert(key);
                ++chainsDone;
            }
            tally[i].done = true;
        });
    // A third of the way in, one instance dies without a word.
    while (chainsDone < clients * chains / 3) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // By now at least 256 of the 768 chains are done. SIGKILL cannot be caught, so the instance
    // gets no chance to finish or answer the calls it is working on.
    first->Kill(SIGKILL);
    for (auto& t : threads) t.join();

    // Reads the database directly, so the check depends on neither the surviving instance nor the
    // proxy.
    auto store = Store::Open(settings.storage);
    int retried = 0;
    for (int i = 0; i < clients; ++i) {
        const auto& c = tally[i];
        ASSERT_TRUE(c.done) << "client " << i << " did not finish";
        retried += c.retries;
        store->Read([&](StoreTx& tx) {
            // A multiset keeps duplicates: a key credited twice counts as 2 here, where a set
            // would hide it. The ledger's reference column carries the key of the call.
            std::multiset<std::string> credited;
            for (const auto& r :
                 tx.Query("SELECT reference FROM ledger WHERE player_id = $1 AND reason = 'addCoin'",
                          {c.playerId}))
                credited.insert(r.Text(0));
            EXPECT_EQ(credited.size(), static_cast<size_t>(chains)) << "client " << i;
            for (const auto& key : c.ackedKeys)
                EXPECT_EQ(credited.count(key), 1u) << "client " << i << " key " << key;
            // SUM over no rows is NULL; COALESCE turns that into 0.
            const int64_t ledger =
                tx.QueryOne("SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE player_id = $1", {c.playerId})
                    ->Int(0);
            const int64_t balance =
                tx.QueryOne("SELECT balance FROM wallets WHERE player_id = $1 AND currency = 'CO'",
                            {c.playerId})
                    ->Int(0);
            // Equality with the ledger shows that the two moved together, and the next check that
            // the amount is right: 24 credits of 75 make 1800.
            EXPECT_EQ(balance, ledger) << "client " << i;
            EXPECT_EQ(balance, 75 * chains) << "client " << i;
            // A client's chains run one after another, so the last one, with n at 23, must have
            // left its value in songID and in the rank below.
            EXPECT_EQ(
                tx.QueryOne("SELECT data_value FROM player_data WHERE player_id = $1 AND data_key = 'songID'",
                            {c.playerId})
                    ->Text(0),
                std::to_string(chains - 1));
            EXPECT_EQ(tx.QueryOne("SELECT value FROM statistics WHERE player_id = $1", {c.playerId})->Int(0),
                      chains - 1);
        });
    }
    std::cout << "calls sent again after the loss of an instance: " << retried << "\n";
    // Exit code 0 shows that the surviving instance shuts down in order on SIGTERM. It must be
    // gone before its schema is dropped.
    EXPECT_EQ(second->Kill(SIGTERM), 0);
    haproxy.Kill(SIGTERM);
    // Closes the test's own connection to the schema before the drop.
    store.reset();
    auto s = settings.storage;
    // The copy names no schema, so the store used for the cleanup is not opened on the one it
    // removes. CASCADE takes the tables along.
    s.postgresSchema.clear();
    Store::Open(s)->Write([&](StoreTx& tx) {
        tx.Script("DROP SCHEMA IF EXISTS \"" + settings.storage.postgresSchema + "\" CASCADE");
    });
}

}  // namespace bs::test
