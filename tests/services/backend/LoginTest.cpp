/*
 * Checks how an account is created and found by its custom id, and how the session ticket from
 * that login guards later calls. Login runs through the HTTP API, while hashing and purging are
 * verified by reading the sessions and logins tables directly. Ticket age is tested by moving
 * nowMs, the clock shared with the server.
 */
#include "tests/services/support/BackendFixture.h"

namespace bs::test {

class LoginApi : public BackendTest {};
BS_BACKEND_TEST_SUITE(LoginApi);

TEST_P(LoginApi, CustomIdCreatesOnceThenFindsTheSameAccount) {
    auto first =
        api->Post("/v1/login/custom", {{"customId", "install-0123456789ab"}, {"createAccount", true}});
    ASSERT_EQ(first.status, 200) << first.body.dump();
    EXPECT_TRUE(first.body["newlyCreated"].get<bool>());
    auto again =
        api->Post("/v1/login/custom", {{"customId", "install-0123456789ab"}, {"createAccount", true}});
    ASSERT_EQ(again.status, 200);
    EXPECT_FALSE(again.body["newlyCreated"].get<bool>());
    EXPECT_EQ(again.body["playerId"], first.body["playerId"]);
    // Each login issues a new ticket, although the account stays the same.
    EXPECT_NE(again.body["sessionTicket"], first.body["sessionTicket"]);
    auto other =
        api->Post("/v1/login/custom", {{"customId", "install-9999999999ab"}, {"createAccount", true}});
    EXPECT_NE(other.body["playerId"], first.body["playerId"]);
}

TEST_P(LoginApi, UnknownIdWithoutCreateIsRefused) {
    // With createAccount false an unseen id gives a 404 and is not turned into a new account.
    auto a =
        api->Post("/v1/login/custom", {{"customId", "install-never-seen-0001"}, {"createAccount", false}});
    EXPECT_EQ(a.status, 404);
    EXPECT_EQ(a.Code(), "AccountNotFound");
    EXPECT_NE(a.Report().find("Custom-id login failed"), std::string::npos) << a.Report();
}

TEST_P(LoginApi, ShortCustomIdIsRefusedBecauseItIsTheCredential) {
    // Five characters are below the minimum of 16. createAccount is true, so the refusal comes
    // from the length alone.
    auto a = api->Post("/v1/login/custom", {{"customId", "short"}, {"createAccount", true}});
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.Code(), "InvalidField");
}

TEST_P(LoginApi, NewAccountStartsWithAnEmptyProfileAndAZeroBalance) {
    Player p = NewPlayer();
    // levelPlayer is asked for but was never written, so the data comes back empty.
    auto info = Info(p, {"levelPlayer"});
    ASSERT_EQ(info.status, 200);
    EXPECT_EQ(info.body["displayName"], "");
    EXPECT_EQ(info.body["currencies"]["CO"], 0);
    EXPECT_TRUE(info.body["data"].empty());
    EXPECT_TRUE(info.body["statistics"].empty());
    EXPECT_EQ(info.body["playerId"], p.id);
}

TEST_P(LoginApi, CallsWithoutAValidTicketAreRefused) {
    struct Case {
        const char* name;
        std::string ticket;
        const char* code;
    } cases[] = {{"none", "", "NotSignedIn"},
                 {"unknown", std::string(64, 'a'), "NotSignedIn"},
                 {"garbage", "not a ticket at all", "NotSignedIn"}};
    for (const auto& c : cases) {
        auto a = api->Post("/v1/player/info", {{"keys", json::array()}}, c.ticket);
        EXPECT_EQ(a.status, 401) << c.name;
        EXPECT_EQ(a.Code(), c.code) << c.name;
        EXPECT_FALSE(a.Report().empty()) << c.name;
    }
}

TEST_P(LoginApi, TicketsExpireAfterTheirLifetime) {
    Player p = NewPlayer();
    EXPECT_EQ(Info(p).status, 200);
    // The lifetime is in seconds and the clock in milliseconds. This stops one second short of the
    // end, and the step of 2000 below lands one second past it. The calls in between do not extend
    // the ticket.
    nowMs += settings.ticketTtlSeconds * 1000 - 1000;
    EXPECT_EQ(Info(p).status, 200);
    nowMs += 2000;
    auto a = Info(p);
    EXPECT_EQ(a.status, 401);
    // An expired ticket gets its own code, distinct from the NotSignedIn of an unknown one.
    EXPECT_EQ(a.Code(), "TicketExpired");
}

TEST_P(LoginApi, TicketsAndCustomIdsAreStoredOnlyAsHashes) {
    const std::string customId = "install-secret-credential-42";
    Player p = SignIn(customId);
    host->GetStore()->Read([&](StoreTx& tx) {
        auto sessions = tx.Query("SELECT ticket_hash FROM sessions WHERE player_id = $1", {p.id});
        // The row count is asserted before row 0 is read. A failed assertion leaves the lambda, so
        // the index is never used on an empty result.
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_NE(sessions[0].Text(0), p.ticket);
        // The stored value is the SHA-256 of the ticket alone, which is why the test can recompute
        // it.
        EXPECT_EQ(sessions[0].Text(0), Crypto::Sha256Hex(p.ticket));
        auto logins = tx.Query("SELECT external_id FROM logins WHERE player_id = $1", {p.id});
        ASSERT_EQ(logins.size(), 1u);
        // Searching for the id as a substring also catches it stored with a prefix or suffix.
        EXPECT_EQ(logins[0].Text(0).find(customId), std::string::npos);
    });
}

TEST_P(LoginApi, ExpiredSessionsArePurged) {
    Player p = NewPlayer();
    // One second past the lifetime, as the purge takes only sessions that have run out.
    nowMs += (settings.ticketTtlSeconds + 1) * 1000;
    EXPECT_GE(Accounts::PurgeExpiredSessions(Context()), 1);
    host->GetStore()->Read([&](StoreTx& tx) {
        EXPECT_TRUE(tx.Query("SELECT 1 FROM sessions WHERE player_id = $1", {p.id}).empty());
    });
}

}  // namespace bs::test
