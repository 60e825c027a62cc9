/*
 * Fires many requests at the backend at the same moment and checks that limits hold and no update
 * is lost. Accounts, coupons and coins are set up one after another first, then AllAtOnce runs the
 * contested calls and hands back their answers. Assertions run on the main thread after the join,
 * first on the number of successes and then, in several tests, on the balance, the ledger or the
 * stored rows. Which request wins is left open, so the tests count winners and do not name them.
 */
#include <thread>

#include "tests/services/support/BackendFixture.h"

namespace bs::test {

class ConcurrencyApi : public BackendTest {
protected:
    // Runs fn(i) on n threads released together; answers their results in order.
    std::vector<Answer> AllAtOnce(int n, const std::function<Answer(int, Api&)>& fn) {
        // Sized before the threads start, so each thread assigns its own element and neither a
        // lock nor a reallocation comes into play.
        std::vector<Answer> out(n);
        std::vector<std::unique_ptr<Api>> clients;
        // Each thread gets its own client, built beforehand, so the calls do not share a client or
        // spend the contested moment constructing one.
        for (int i = 0; i < n; ++i) clients.push_back(std::make_unique<Api>(host->BackendUrl()));
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i] {
                // Reports in, then spins until go is set. Without this wait the first threads
                // could finish before the last ones were created, and little would overlap.
                ++ready;
                while (!go) std::this_thread::yield();
                out[i] = fn(i, *clients[i]);
            });
        while (ready < n) std::this_thread::yield();
        go = true;
        // The threads use out, clients, fn and the flags by reference, so they must end before
        // this function returns.
        for (auto& t : threads) t.join();
        return out;
    }
};
BS_BACKEND_TEST_SUITE(ConcurrencyApi);

TEST_P(ConcurrencyApi, FiftyRedemptionsOfAOneUseCouponLetExactlyOneThrough) {
    // The numbers are uses per code and then how many codes to make: here a single code with a
    // single use.
    auto code = Coupons::Create(Context(), "d", 1, 1).at(0);
    std::vector<Player> players;
    for (int i = 0; i < 50; ++i) players.push_back(NewPlayer());
    auto answers = AllAtOnce(50, [&](int i, Api& a) {
        return a.Post("/v1/coupons/redeem", {{"couponCode", code}, {"catalogVersion", "ver0"}},
                      players[i].ticket);
    });
    int ok = 0;
    for (const auto& a : answers) {
        if (a.status == 200)
            ++ok;
        else
            EXPECT_EQ(a.Code(), "CouponUsedUp") << a.body.dump();
    }
    EXPECT_EQ(ok, 1);
    host->GetStore()->Read([&](StoreTx& tx) {
        // Sums over all players' inventories; COALESCE turns the NULL of a sum over no rows into
        // 0, so a lost item shows up as a plain mismatch.
        EXPECT_EQ(
            tx.QueryOne("SELECT COALESCE(SUM(item_count), 0) FROM inventory WHERE item_id = 'd'")->Int(0), 1);
        EXPECT_EQ(tx.QueryOne("SELECT uses_left FROM coupons")->Int(0), 0);
    });
}

TEST_P(ConcurrencyApi, FiftyRedemptionsByOnePlayerLetExactlyOneThrough) {
    // Fifty uses cover all fifty requests, so the supply cannot be what stops them; the limit of
    // one redemption per player has to.
    auto code = Coupons::Create(Context(), "d", 50, 1).at(0);
    Player p = NewPlayer();
    auto answers = AllAtOnce(50, [&](int, Api& a) {
        return a.Post("/v1/coupons/redeem", {{"couponCode", code}, {"catalogVersion", "ver0"}}, p.ticket);
    });
    int ok = 0;
    for (const auto& a : answers) ok += a.status == 200;
    EXPECT_EQ(ok, 1);
}

// 150 coins pay for one purchase at 100 and leave 50. If two requests both read 150 before either
// wrote, both would pass the funds check. The nineteen others must get InsufficientFunds, not
// AlreadyOwned, although the winner now owns the item.
TEST_P(ConcurrencyApi, TwentyPurchasesWhenTheBalanceCoversOneLetExactlyOneThrough) {
    Player p = NewPlayer();
    ASSERT_EQ(AddCoin(p, 150).status, 200);
    auto answers = AllAtOnce(20, [&](int, Api& a) {
        return a.Post("/v1/store/purchase",
                      {{"storeId", "charactershop"}, {"currency", "CO"}, {"itemId", "c"}, {"price", 100}},
                      p.ticket);
    });
    int ok = 0;
    for (const auto& a : answers) {
        if (a.status == 200) {
            ++ok;
            EXPECT_EQ(a.body["balance"], 50);
        } else {
            EXPECT_EQ(a.Code(), "InsufficientFunds") << a.body.dump();
        }
    }
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(Balance(p), 50);
    EXPECT_EQ(LedgerSum(p.id), 50);
}

TEST_P(ConcurrencyApi, CreditsAndDebitsFromManyRequestsAllCount) {
    Player p = NewPlayer();
    ASSERT_EQ(AddCoin(p, 1000).status, 200);
    // Every credit counts; of ten purchases of one dancer only one is taken, even though the
    // balance would cover all ten.
    auto answers = AllAtOnce(30, [&](int i, Api& a) {
        // True for i = 0, 3, ... 27, which makes ten purchases and twenty credits.
        if (i % 3 == 0)
            return a.Post("/v1/store/purchase",
                          {{"storeId", "charactershop"}, {"currency", "CO"}, {"itemId", "c"}, {"price", 100}},
                          p.ticket);
        return a.Post("/v1/functions/execute",
                      {{"functionName", "addCoin"}, {"functionParameter", {{"val", 7}}}}, p.ticket);
    });
    // Rebuilt from the answers: one accepted purchase and twenty credits of 7 give 1000 - 100 +
    // 140 = 1040. A lost update would leave the balance or the ledger at another figure.
    int64_t expected = 1000;
    int bought = 0;
    for (int i = 0; i < 30; ++i) {
        if (i % 3 == 0 && answers[i].status != 200) {
            EXPECT_EQ(answers[i].Code(), "AlreadyOwned") << answers[i].body.dump();
            continue;
        }
        ASSERT_EQ(answers[i].status, 200) << answers[i].body.dump();
        bought += i % 3 == 0;
        expected += i % 3 == 0 ? -100 : 7;
    }
    EXPECT_EQ(bought, 1);
    EXPECT_EQ(Balance(p), expected);
    EXPECT_EQ(LedgerSum(p.id), expected);
}

TEST_P(ConcurrencyApi, OneOfManyPlayersClaimingANameGetsIt) {
    std::vector<Player> players;
    for (int i = 0; i < 12; ++i) players.push_back(NewPlayer());
    auto answers = AllAtOnce(12, [&](int i, Api& a) {
        // Half of the players send upper case and half lower case, so a single winner also proves
        // that names are compared without regard to case.
        return a.Post("/v1/player/display-name", {{"displayName", i % 2 ? "SAMENAME" : "samename"}},
                      players[i].ticket);
    });
    int ok = 0;
    for (const auto& a : answers) {
        if (a.status == 200)
            ++ok;
        else
            EXPECT_EQ(a.Code(), "NameTaken");
    }
    EXPECT_EQ(ok, 1);
}

// A request that loses the race to create the account must still log in to it: all sixteen answer
// 200 with one shared player id, and just one says the account is new.
TEST_P(ConcurrencyApi, ConcurrentFirstLoginsOfOneIdMakeOneAccount) {
    auto answers = AllAtOnce(16, [&](int, Api& a) {
        return a.Post("/v1/login/custom", {{"customId", "same-install-id-123456"}, {"createAccount", true}});
    });
    std::set<std::string> ids;
    int created = 0;
    for (const auto& a : answers) {
        ASSERT_EQ(a.status, 200) << a.body.dump();
        ids.insert(a.body["playerId"].get<std::string>());
        created += a.body["newlyCreated"].get<bool>();
    }
    EXPECT_EQ(ids.size(), 1u);
    EXPECT_EQ(created, 1);
}

}  // namespace bs::test
