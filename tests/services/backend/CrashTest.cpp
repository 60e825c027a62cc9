/*
 * Runs the backend as a child process, loads it from six client threads, kills it and starts it
 * again with the same arguments. While it runs, each thread tallies the writes that were answered
 * with 200. Afterwards three views of each player are compared: that tally, the balance the
 * restarted server reports, and the ledger and inventory rows read straight from the store. The
 * custom id ties them together, since logging in with it again must lead to the same player.
 */
#include <thread>

#include "tests/services/support/BackendFixture.h"
#include "tests/support/ServerProcess.h"

namespace bs::test {

// The backend killed with SIGKILL in the middle of a stream of purchases and coin credits, then
// started again: every acknowledged write is there and every balance equals its ledger.
class CrashApi : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgres" && !PostgresAvailable()) GTEST_SKIP() << "BS_TEST_POSTGRES is not set";
        settings = TestSettings(GetParam(), dir);
        // Port 0 lets the system pick a free port, so the address has to be read from the server's
        // listening line. The list is kept in a member because both starts must use the same
        // store.
        args = {"backend",        "--dev",           "--backend-port", "0",
                "--data-dir",     dir.path.string(), "--content-dir",  settings.contentDir,
                "--storage-kind", GetParam(),        "--log-level",    "warn"};
        if (GetParam() == "postgres") {
            args.insert(args.end(), {"--storage-postgres-url", settings.storage.postgresUrl,
                                     "--storage-postgres-schema", settings.storage.postgresSchema});
        }
    }
    void TearDown() override {
        // TearDown also runs after SetUp has skipped the test, so availability has to be checked
        // again before connecting.
        if (GetParam() == "postgres" && PostgresAvailable()) {
            // Works on a copy with no schema name, so the connection is not set to the schema it
            // is about to drop; settings keeps the name for the statement.
            auto s = settings.storage;
            s.postgresSchema.clear();
            Store::Open(s)->Write([&](StoreTx& tx) {
                tx.Script("DROP SCHEMA IF EXISTS \"" + settings.storage.postgresSchema + "\" CASCADE");
            });
        }
    }
    TempDir dir;
    ServerSettings settings;
    std::vector<std::string> args;
};
INSTANTIATE_TEST_SUITE_P(Stores, CrashApi, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

TEST_P(CrashApi, AcknowledgedWritesSurviveASigkill) {
    constexpr int players = 6;
    struct Tally {
        std::string customId;
        std::string playerId;
        int64_t ackedCredits = 0;    // addCoin calls answered 200
        int64_t ackedPurchases = 0;  // purchases answered 200
        int64_t sent = 0;            // requests sent, answered or not
    };
    // Sized once, and each element is changed by its own thread alone and read after the join, so
    // the counters need not be atomic.
    std::vector<Tally> tally(players);
    {
        ServerProcess server(args);
        std::string url = ServerProcess::Address(server.ReadListeningLine(), "backend");
        ASSERT_FALSE(url.empty());
        std::atomic<int64_t> acknowledged{0};
        std::atomic<bool> down{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < players; ++i) {
            tally[i].customId = "crash-test-install-" + std::to_string(i);
            threads.emplace_back([&, i] {
                Api client(url);
                auto login = client.Post("/v1/login/custom",
                                         {{"customId", tally[i].customId}, {"createAccount", true}});
                if (login.status != 200) return;
                tally[i].playerId = login.body["playerId"];
                std::string ticket = login.body["sessionTicket"];
                for (int n = 0; !down; ++n) {
                    // True for n = 2, 5, 8 and so on. At n = 2 the player has 60 + 60 = 120 coins,
                    // enough for the purchase, which leaves 20. Later attempts are refused because
                    // the dancer is already owned, and a refusal is not tallied.
                    bool buy = n % 3 == 2;  // two credits of 60, then a purchase of 100
                    ++tally[i].sent;
                    Answer a =
                        buy ? client.Post("/v1/store/purchase",
                                          {{"storeId", "charactershop"},
                                           {"currency", "CO"},
                                           {"itemId", "c"},
                                           {"price", 100}},
                                          ticket)
                            : client.Post("/v1/functions/execute",
                                          {{"functionName", "addCoin"}, {"functionParameter", {{"val", 60}}}},
                                          ticket);
                    // This request stays out of the acknowledged counts although the server may
                    // have committed it before dying. It is the one extra write the checks below
                    // allow for.
                    if (a.status == 0) break;  // the server is gone
                    if (a.status == 200) {
                        (buy ? tally[i].ackedPurchases : tally[i].ackedCredits)++;
                        ++acknowledged;
                    }
                }
            });
        }
        while (acknowledged < 300) std::this_thread::yield();
        // SIGKILL cannot be caught, so the server gets no chance to flush or close anything. It
        // comes after 300 acknowledged writes over all players, with the threads still sending.
        server.Kill(SIGKILL);
        // Set after the kill on purpose: set earlier, it would let the threads finish their
        // requests and leave none in flight.
        down = true;
        for (auto& t : threads) t.join();
    }

    // Started again on the same store, it answers for every player what was acknowledged.
    ServerProcess again(args);
    std::string url = ServerProcess::Address(again.ReadListeningLine(), "backend");
    ASSERT_FALSE(url.empty());
    Api client(url);
    std::vector<int64_t> balances(players);
    for (int i = 0; i < players; ++i) {
        // With createAccount false, a lost account makes the login fail instead of being hidden by
        // a new, empty one.
        auto login =
            client.Post("/v1/login/custom", {{"customId", tally[i].customId}, {"createAccount", false}});
        ASSERT_EQ(login.status, 200);
        EXPECT_EQ(login.body["playerId"], tally[i].playerId);
        auto info = client.Post("/v1/player/info", {{"keys", json::array()}}, login.body["sessionTicket"]);
        balances[i] = info.body["currencies"]["CO"];
    }
    // A normal stop must exit with 0, and it ends the server before the test opens the same store
    // itself.
    EXPECT_EQ(again.Kill(SIGTERM), 0);

    auto store = Store::Open(settings.storage);
    for (int i = 0; i < players; ++i) {
        const auto& t = tally[i];
        store->Read([&](StoreTx& tx) {
            // Reads three figures from the player's ledger in one row: the sum of all changes, the
            // number of credits and the number of purchases. COALESCE makes them 0 when there are
            // no rows.
            auto row = tx.QueryOne(
                "SELECT COALESCE(SUM(delta), 0), "
                "COALESCE(SUM(CASE WHEN reason = 'addCoin' THEN 1 ELSE 0 END), 0), "
                "COALESCE(SUM(CASE WHEN reason = 'purchase' THEN 1 ELSE 0 END), 0) FROM ledger WHERE "
                "player_id = $1",
                {t.playerId});
            int64_t sum = row->Int(0), credits = row->Int(1), purchases = row->Int(2);
            EXPECT_EQ(sum, balances[i]) << "player " << i;
            // Acknowledged writes are all there; at most the one in flight at the kill is extra.
            EXPECT_GE(credits, t.ackedCredits) << "player " << i;
            EXPECT_GE(purchases, t.ackedPurchases) << "player " << i;
            // A thread waits for each answer before it sends again, so at most one write per
            // player can be stored without having been acknowledged.
            EXPECT_LE(credits + purchases, t.ackedCredits + t.ackedPurchases + 1) << "player " << i;
            // Ties the sum to the row counts: five credits and one purchase must give 5 * 60 - 100
            // = 200.
            EXPECT_EQ(sum, credits * 60 - purchases * 100);
            auto inv = tx.QueryOne("SELECT COALESCE(SUM(item_count), 0) FROM inventory WHERE player_id = $1",
                                   {t.playerId});
            // Each purchase in the ledger must have its item in the inventory. A payment saved
            // without its item, or the reverse, would make the two differ.
            EXPECT_EQ(inv->Int(0), purchases) << "player " << i;
        });
        // Keeps the comparisons above from passing on nothing: with a tally of zero the lower
        // bounds would hold even if all data were lost.
        EXPECT_GT(t.ackedCredits, 0);
    }
}

}  // namespace bs::test
