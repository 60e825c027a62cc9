/*
 * Drives the backend's server functions, realtime tokens and leaderboard through its HTTP API. A
 * test signs in fresh players with NewPlayer, sends calls under their tickets and compares status,
 * error code and result, in places also the stored balance and ledger. The fixture holds the
 * settings and the clock nowMs that the tests share with the server, so a test moves time by
 * adding to nowMs instead of waiting.
 */
#include "protocol/RealtimeToken.h"
#include "protocol/StandInName.h"
#include "tests/services/support/BackendFixture.h"

namespace bs::test {

class FunctionsApi : public BackendTest {
protected:
    // The cap has to agree with the table in the addCoin test: 1000 is its largest accepted value
    // and 1001 its first refused one.
    void Configure(ServerSettings& s) override { s.addCoinCap = 1000; }
};
BS_BACKEND_TEST_SUITE(FunctionsApi);

// The two accepted values run first, so expected goes 0, 1, 1001. The final 1001 is above the cap
// of 1000, which shows that the cap bounds one call and not the balance.
TEST_P(FunctionsApi, AddCoinTakesOnlyPositiveWholeNumbersUpToTheCap) {
    struct Case {
        json val;
        bool ok;
    } cases[] = {{1, true},
                 {1000, true},
                 {1001, false},
                 {0, false},
                 {-5, false},
                 {1.5, false},
                 {"10", false},
                 {nullptr, false},
                 {json::array({5}), false},
                 {9223372036854775807LL, false}};
    Player p = NewPlayer();
    int64_t expected = 0;
    for (const auto& c : cases) {
        auto a = AddCoin(p, c.val);
        if (c.ok) {
            // The assertion ends the test on a refusal, before the result is read and expected is
            // raised for coins that were never credited.
            ASSERT_EQ(a.status, 200) << c.val.dump() << a.body.dump();
            expected += c.val.get<int64_t>();
            EXPECT_EQ(a.body["functionResult"]["balance"], expected);
        } else {
            EXPECT_EQ(a.status, 400) << c.val.dump();
            EXPECT_EQ(a.Code(), "InvalidArgument") << c.val.dump();
            EXPECT_NE(a.Report().find("addCoin"), std::string::npos);
        }
    }
    // Balance and ledger are read apart and must both be 1001: a refused value may leave a trace
    // in neither.
    EXPECT_EQ(Balance(p), expected);
    EXPECT_EQ(LedgerSum(p.id), expected);
    // A call without val is refused with the same code as one with a wrong val.
    EXPECT_EQ(Function(p, "addCoin", json::object()).Code(), "InvalidArgument");
}

TEST_P(FunctionsApi, UpdateELORankStoresTheStatistic) {
    Player p = NewPlayer();
    ASSERT_EQ(Function(p, "updateELORank", {{"Rank", 40}}).status, 200);
    // The second write replaces the first: one statistic remains with -15, not two rows and not
    // the sum 25. Negative ranks are valid.
    ASSERT_EQ(Function(p, "updateELORank", {{"Rank", -15}}).status, 200);
    auto info = Info(p);
    ASSERT_EQ(info.body["statistics"].size(), 1u);
    EXPECT_EQ(info.body["statistics"][0]["value"], -15);
    // A number sent as text is not converted. The next value, 5000000000, is whole but above the
    // 32-bit signed maximum of 2147483647.
    EXPECT_EQ(Function(p, "updateELORank", {{"Rank", "40"}}).Code(), "InvalidArgument");
    EXPECT_EQ(Function(p, "updateELORank", {{"Rank", 5000000000LL}}).Code(), "InvalidArgument");
}

TEST_P(FunctionsApi, UnknownFunctionsAreRefused) {
    auto a = Function(NewPlayer(), "giveMeEverything", json::object());
    EXPECT_EQ(a.status, 404);
    EXPECT_EQ(a.Code(), "FunctionNotFound");
}

TEST_P(FunctionsApi, RealtimeTokensAreBoundToThePlayerAndTheRoomService) {
    Player p = NewPlayer();
    auto a = Call("/v1/realtime/token", {{"applicationId", settings.realtimeAppId}}, p);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    std::string token = a.body["token"];
    // The clock counts milliseconds while the token's times are in seconds.
    int64_t now = nowMs / 1000;
    EXPECT_EQ(a.body["expiresAt"], now + settings.realtimeTtlSeconds);
    const auto& secret = settings.realtimeSecret;
    // Verify is given the time as an argument, so one token can be checked at two moments without
    // moving the clock.
    EXPECT_EQ(RealtimeToken::Verify(token, secret, settings.realtimeAppId, p.id, now),
              RealtimeToken::Check::Valid);
    EXPECT_EQ(RealtimeToken::Verify(token, secret, settings.realtimeAppId, "SOMEONEELSE", now),
              RealtimeToken::Check::WrongPlayer);
    // The lifetime excludes its end: at exactly now plus the lifetime the token has already
    // expired.
    EXPECT_EQ(
        RealtimeToken::Verify(token, secret, settings.realtimeAppId, p.id, now + settings.realtimeTtlSeconds),
        RealtimeToken::Check::Expired);
    auto other = Call("/v1/realtime/token", {{"applicationId", "another-service"}}, p);
    EXPECT_EQ(other.status, 400);
    EXPECT_EQ(other.Code(), "ApplicationMismatch");
}

class LeaderboardApi : public BackendTest {
protected:
    // Positions count from 0. The default statistic is the one that updateELORank writes.
    Answer Board(const Player& p, int64_t start, int64_t max, const std::string& stat = "ELO Ranking") {
        return Call("/v1/leaderboard",
                    {{"statisticName", stat}, {"startPosition", start}, {"maxResults", max}}, p);
    }
};
BS_BACKEND_TEST_SUITE(LeaderboardApi);

TEST_P(LeaderboardApi, EntriesComeInRankOrderWithStableTies) {
    struct Entry {
        const char* name;
        int rank;
    } entries[] = {{"Low", 5}, {"TieFirst", 50}, {"Top", 90}, {"TieSecond", 50}, {"Mid", 20}};
    // Ends up as the last player signed in, whose ticket reads the board with everybody's entries
    // on it.
    Player viewer;
    for (const auto& e : entries) {
        Player p = NewPlayer();
        Call("/v1/player/display-name", {{"displayName", e.name}}, p);
        Function(p, "updateELORank", {{"Rank", e.rank}});
        // TieFirst and TieSecond both reach 50, and the earlier one must be listed first. Without
        // this step both would be written at the same clock time.
        nowMs += 1000;  // reached one after the other
        viewer = p;
    }
    auto a = Board(viewer, 0, 10);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    std::vector<std::string> names;
    for (const auto& e : a.body["entries"]) names.push_back(e["displayName"]);
    EXPECT_EQ(names, (std::vector<std::string>{"Top", "TieFirst", "TieSecond", "Mid", "Low"}));
    EXPECT_EQ(a.body["entries"][0]["value"], 90);
    EXPECT_EQ(a.body["entries"][0]["position"], 0);

    // Starting at 1 with two results skips Top and returns the two tied players. The position in
    // an entry is its place on the whole board, not on the page, so the first one here says 1.
    auto page = Board(viewer, 1, 2);
    ASSERT_EQ(page.body["entries"].size(), 2u);
    EXPECT_EQ(page.body["entries"][0]["displayName"], "TieFirst");
    EXPECT_EQ(page.body["entries"][0]["position"], 1);
    EXPECT_EQ(page.body["entries"][1]["displayName"], "TieSecond");
    EXPECT_TRUE(Board(viewer, 10, 10).body["entries"].empty());
}

TEST_P(LeaderboardApi, APlayerWithoutANameIsListedByTheStandInNeverById) {
    Player unnamed = NewPlayer();
    Function(unnamed, "updateELORank", {{"Rank", 70}});
    auto a = Board(unnamed, 0, 10);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    ASSERT_EQ(a.body["entries"].size(), 1u);
    const std::string shown = a.body["entries"][0]["displayName"];
    EXPECT_EQ(shown, StandInName::For(unnamed.id));
    EXPECT_EQ(shown.find(unnamed.id), std::string::npos);
}

TEST_P(LeaderboardApi, RequestLimits) {
    Player p = NewPlayer();
    // A page may ask for 100 entries but not 101, and for no fewer than one.
    EXPECT_EQ(Board(p, 0, 100).status, 200);
    EXPECT_EQ(Board(p, 0, 101).Code(), "InvalidField");
    EXPECT_EQ(Board(p, 0, 0).Code(), "InvalidField");
    EXPECT_EQ(Board(p, -1, 10).Code(), "InvalidField");
    EXPECT_EQ(Board(p, 0, 10, "Coins").Code(), "StatisticNotFound");
}

}  // namespace bs::test
