/*
 * Repeats keyed writes over real HTTP connections and checks that coins, purchases and coupons
 * take effect once. Keyed sends a call and reads its answer, SendAndHangUp sends the same call and
 * drops the answer, and Count reads the resulting rows straight from the store. The answers alone
 * cannot prove a single effect, so tests compare them with balance, ledger or row counts. The age
 * of a key is driven through the shared clock nowMs.
 */
#include <thread>

#include "tests/services/support/BackendFixture.h"
#include "tests/services/support/RawConnection.h"

namespace bs::test {

// A write that moves coins or items, sent again with its Idempotency-Key, happens once.
class IdempotencyApi : public BackendTest {
protected:
    // When no response arrives the default Answer is returned, so the caller's status check fails
    // instead of a null result being read. Parsing runs with exceptions off: a body that is not
    // JSON becomes a discarded value and does not throw.
    Answer Keyed(const std::string& path, const json& body, const Player& p, const std::string& key) {
        httplib::Headers headers{{"Authorization", "Bearer " + p.ticket}, {"Idempotency-Key", key}};
        auto res = api->client.Post(path.c_str(), headers, body.dump(), "application/json");
        Answer a;
        if (!res) return a;
        a.status = res->status;
        a.body = json::parse(res->body, nullptr, false);
        return a;
    }
    // Sends the call and hangs up without reading the answer, as a client that timed out does.
    void SendAndHangUp(const std::string& path, const json& body, const Player& p, const std::string& key) {
        RawConnection c(RawConnection::PortOf(host->BackendUrl()));
        const std::string text = body.dump();
        // The request is written by hand, so Content-Length must be the size of the body in bytes,
        // and the empty line has to separate headers from body. A failed assertion here leaves
        // only this helper; the calling test goes on.
        ASSERT_TRUE(c.Send("POST " + path + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + p.ticket +
                           "\r\nIdempotency-Key: " + key +
                           "\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(text.size()) + "\r\n\r\n" + text));
    }
    int64_t Count(const std::string& sql, const std::string& playerId) {
        int64_t n = 0;
        // COUNT(*) yields one row even when nothing matches, so the result can be dereferenced
        // directly.
        host->GetStore()->Read([&](StoreTx& tx) { n = tx.QueryOne(sql, {playerId})->Int(0); });
        return n;
    }
    static json AddCoinBody(int64_t val) {
        return {{"functionName", "addCoin"}, {"functionParameter", {{"val", val}}}};
    }
};
BS_BACKEND_TEST_SUITE(IdempotencyApi);

TEST_P(IdempotencyApi, AnUnreadCallRetriedWithItsKeyHappensOnce) {
    Player p = NewPlayer();
    // These coins pay for the purchase below. Their delta of 500 keeps them out of the addCoin
    // count, which looks for a delta of 40.
    ASSERT_EQ(AddCoin(p, 500).status, 200);
    const std::string code = Coupons::Create(Context(), "d", 5, 1).at(0);
    struct Case {
        const char* name;
        std::string path;
        json body;
        const char* effects;  // rows that count how often the call took effect
    } cases[] = {
        {"addCoin", "/v1/functions/execute", AddCoinBody(40),
         "SELECT COUNT(*) FROM ledger WHERE player_id = $1 AND reason = 'addCoin' AND delta = 40"},
        {"purchase",
         "/v1/store/purchase",
         {{"storeId", "charactershop"}, {"currency", "CO"}, {"itemId", "c"}, {"price", 100}},
         "SELECT COUNT(*) FROM ledger WHERE player_id = $1 AND reason = 'purchase'"},
        {"coupon",
         "/v1/coupons/redeem",
         {{"couponCode", code}, {"catalogVersion", "ver0"}},
         "SELECT COUNT(*) FROM coupon_redemptions WHERE player_id = $1"},
    };
    for (const auto& c : cases) {
        // Each case needs a key of its own, because a key already used for another request is
        // refused.
        const std::string key = "retry-" + Crypto::RandomHex(8);
        SendAndHangUp(c.path, c.body, p, key);
        // The server may see this retry before, during or after its work on the dropped call. In
        // each order the answer must be a 200 and the effect a single one.
        auto retried = Keyed(c.path, c.body, p, key);
        ASSERT_EQ(retried.status, 200) << c.name << " " << retried.body.dump();
        auto again = Keyed(c.path, c.body, p, key);
        EXPECT_EQ(again.status, 200) << c.name;
        EXPECT_EQ(again.body, retried.body) << c.name;  // the first answer, word for word
        // The hung-up call may still be on its way: give it the time to land, then count.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(Count(c.effects, p.id), 1) << c.name;
    }
    // 440 coins remain: 500 plus 40 minus 100. A second addCoin would give 480, a second purchase
    // 340; the coupon moves no coins.
    EXPECT_EQ(Balance(p), 500 + 40 - 100);
    EXPECT_EQ(LedgerSum(p.id), 500 + 40 - 100);
}

TEST_P(IdempotencyApi, ANewKeyIsANewCall) {
    Player p = NewPlayer();
    EXPECT_EQ(Keyed("/v1/functions/execute", AddCoinBody(10), p, "k-1").body["functionResult"]["balance"],
              10);
    // The repeated key returns the remembered balance of 10. A call that ran again would answer
    // 20.
    EXPECT_EQ(Keyed("/v1/functions/execute", AddCoinBody(10), p, "k-1").body["functionResult"]["balance"],
              10);
    EXPECT_EQ(Keyed("/v1/functions/execute", AddCoinBody(10), p, "k-2").body["functionResult"]["balance"],
              20);
    // Without a key nothing is remembered: each call is its own.
    EXPECT_EQ(AddCoin(p, 10).body["functionResult"]["balance"], 30);
    EXPECT_EQ(AddCoin(p, 10).body["functionResult"]["balance"], 40);
    // Keys are the player's own: another player's same key is another call.
    Player q = NewPlayer();
    // This player starts at 0, so 10 is the result of a real credit under the same key.
    EXPECT_EQ(Keyed("/v1/functions/execute", AddCoinBody(10), q, "k-1").body["functionResult"]["balance"],
              10);
    // Four credits of 10 count for the first player: one for k-1, one for k-2 and two without a
    // key.
    EXPECT_EQ(Balance(p), 40);
    EXPECT_EQ(LedgerSum(p.id), 40);
}

TEST_P(IdempotencyApi, AKeySentWithAnotherRequestIsRefusedAndChangesNothing) {
    Player p = NewPlayer();
    ASSERT_EQ(Keyed("/v1/functions/execute", AddCoinBody(10), p, "same").status, 200);
    // Only the amount differs from the first call, which is enough to make it another request.
    auto other = Keyed("/v1/functions/execute", AddCoinBody(99), p, "same");
    EXPECT_EQ(other.status, 422);
    EXPECT_EQ(other.Code(), "IdempotencyKeyReused");
    EXPECT_NE(other.Report().find("Server function failed"), std::string::npos) << other.Report();
    // A key is not separate for each path: one used for a function call cannot be used for a
    // purchase by the same player.
    auto otherOperation =
        Keyed("/v1/store/purchase",
              {{"storeId", "charactershop"}, {"currency", "CO"}, {"itemId", "c"}, {"price", 100}}, p, "same");
    EXPECT_EQ(otherOperation.Code(), "IdempotencyKeyReused");
    // One key is too long with 129 characters, the other contains a space. Both are refused as bad
    // fields, not as reused keys.
    for (const std::string& bad : {std::string(129, 'k'), std::string("with space")}) {
        auto a = Keyed("/v1/functions/execute", AddCoinBody(10), p, bad);
        EXPECT_EQ(a.status, 400) << bad;
        EXPECT_EQ(a.Code(), "InvalidField") << bad;
    }
    EXPECT_EQ(Balance(p), 10);
}

// The refusal for missing funds is not remembered under the key. Once 100 coins are there, the
// same key and body buy the item and leave 0; a stored refusal would have blocked the purchase for
// as long as the key is kept.
TEST_P(IdempotencyApi, ARefusedCallKeepsNoAnswerAndMayBeSentAgain) {
    Player p = NewPlayer();
    const json buy = {{"storeId", "charactershop"}, {"currency", "CO"}, {"itemId", "c"}, {"price", 100}};
    EXPECT_EQ(Keyed("/v1/store/purchase", buy, p, "buy-c").Code(), "InsufficientFunds");
    ASSERT_EQ(AddCoin(p, 100).status, 200);
    auto bought = Keyed("/v1/store/purchase", buy, p, "buy-c");
    EXPECT_EQ(bought.status, 200) << bought.body.dump();
    EXPECT_EQ(Balance(p), 0);
}

TEST_P(IdempotencyApi, KeysAreKeptForADay) {
    Player p = NewPlayer();
    ASSERT_EQ(Keyed("/v1/functions/execute", AddCoinBody(10), p, "daily").status, 200);
    // One second before the key runs out, the remembered answer of 10 still comes back.
    nowMs += Idempotency::keepMs - 1000;
    EXPECT_EQ(Keyed("/v1/functions/execute", AddCoinBody(10), p, "daily").body["functionResult"]["balance"],
              10);
    // Now the key is one second past its time, so the same call runs as a new one and raises the
    // balance to 20. It also records the key afresh at this moment.
    nowMs += 2000;
    EXPECT_EQ(Keyed("/v1/functions/execute", AddCoinBody(10), p, "daily").body["functionResult"]["balance"],
              20);
    nowMs += Idempotency::keepMs + 1000;
    // Exactly one record is purged, the one written by the second credit: it has taken the place
    // of the first, so there are not two.
    EXPECT_EQ(Idempotency::Purge(Context()), 1);
}

TEST_P(IdempotencyApi, TwentyCopiesOfOneCallAtOnceHappenOnce) {
    Player p = NewPlayer();
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes only its own slot and the vector never
    // reallocates under them. That is why no lock is needed.
    std::vector<Answer> answers(20);
    std::atomic<bool> go{false};
    for (int i = 0; i < 20; ++i)
        threads.emplace_back([&, i] {
            // Each thread has its client ready before it waits on go, so that the calls start as
            // close together as possible.
            Api client(host->BackendUrl());
            while (!go) std::this_thread::yield();
            httplib::Headers headers{{"Authorization", "Bearer " + p.ticket}, {"Idempotency-Key", "at-once"}};
            auto res = client.client.Post("/v1/functions/execute", headers, AddCoinBody(25).dump(),
                                          "application/json");
            // Without a response the slot keeps its default, which fails the status check after
            // the join.
            if (res) answers[i] = {res->status, json::parse(res->body, nullptr, false)};
        });
    go = true;
    for (auto& t : threads) t.join();
    for (const auto& a : answers) {
        EXPECT_EQ(a.status, 200) << a.body.dump();
        // All twenty copies must report the one credit of 25. A copy that had run again would
        // answer 50 or more.
        EXPECT_EQ(a.body["functionResult"]["balance"], 25);
    }
    EXPECT_EQ(Balance(p), 25);
    EXPECT_EQ(LedgerSum(p.id), 25);
}

}  // namespace bs::test
