/*
 * Signs players in with social network tokens and checks which ones the backend accepts, refuses,
 * or reports as a failure of the network. Tests of genuine tokens create users on the development
 * social service of the fixture's host. Tests of odd answers start a FakeGraph with a fixed reply
 * and call PointGraphAt, which restarts the backend against it, before they log in. The statuses
 * keep two things apart: 401 for a token that is not good, 502 for a network whose answer is
 * malformed or does not come.
 */
#include <thread>

#include "tests/services/support/BackendFixture.h"

namespace bs::test {

namespace {

// A graph endpoint of our own that answers every token inspection with the given data, to
// check the backend's own checks of what the network reports.
class FakeGraph {
public:
    // The handler keeps its own copy of data, and the token in the request is never looked at.
    explicit FakeGraph(json data) {
        server.Get("/debug_token", [data](const httplib::Request&, httplib::Response& res) {
            res.set_content(json{{"data", data}}.dump(), "application/json");
        });
        // Binding comes before the thread starts, so the port is known to Url() as soon as the
        // constructor returns.
        port = server.bind_to_any_port("127.0.0.1");
        // The constructor then waits until the server runs. Otherwise a quick destructor could
        // call stop() before the loop has begun, and the join would wait for a server that nobody
        // stops.
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() makes listen_after_bind return so that the join can finish. Destroying a thread that
    // is still joinable would end the program.
    ~FakeGraph() {
        server.stop();
        thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }

private:
    httplib::Server server;
    int port = 0;
    std::thread thread;
};

}  // namespace

class SocialLoginApi : public BackendTest {
protected:
    // A test user of social-dev: its id and access token.
    std::pair<std::string, std::string> TestUser(int64_t expiresIn = 3600) {
        httplib::Client social(host->SocialUrl());
        // The app signs in as itself with "id|secret". That text is encoded because a bare | is
        // not allowed in a query.
        auto res = social.Post(
            ("/" + settings.socialAppId +
             "/accounts/test-users?name=Test%20User&expires_in=" + std::to_string(expiresIn) +
             "&access_token=" + UrlText::Encode(settings.socialAppId + "|" + settings.socialAppSecret))
                .c_str());
        EXPECT_TRUE(res && res->status == 200);
        auto body = json::parse(res->body);
        return {body["id"], body["access_token"]};
    }
    // createAccount is always true, so the first login of a user makes the account and later ones
    // find it.
    Answer SocialLoginWith(const std::string& token, const std::string& title = "beatstage") {
        return api->Post("/v1/login/social",
                         {{"titleId", title}, {"accessToken", token}, {"createAccount", true}});
    }
    // Replaces the running backend with one that asks the given address about tokens. The old host
    // is stopped first, and the new one is built after settings has changed. It reads the same
    // nowMs, so the test's clock carries on. The Api is rebuilt as well because the new host may
    // listen at another address. A FakeGraph behind url must outlive the logins made through it.
    void PointGraphAt(const std::string& url) {
        host->Stop();
        settings.graphUrl = url;
        host = std::make_unique<ServiceHost>(settings, ServiceHost::Roles{true, false},
                                             [this] { return nowMs.load(); });
        host->Start();
        api = std::make_unique<Api>(host->BackendUrl());
    }
};
BS_BACKEND_TEST_SUITE(SocialLoginApi);

TEST_P(SocialLoginApi, AValidTokenSignsInToOneAccountPerUser) {
    auto [user, token] = TestUser();
    auto first = SocialLoginWith(token);
    ASSERT_EQ(first.status, 200) << first.body.dump();
    EXPECT_TRUE(first.body["newlyCreated"].get<bool>());
    auto again = SocialLoginWith(token);
    ASSERT_EQ(again.status, 200);
    EXPECT_FALSE(again.body["newlyCreated"].get<bool>());
    EXPECT_EQ(again.body["playerId"], first.body["playerId"]);
    // A second user must get an account of its own, which rules out one account shared by all
    // social logins.
    auto [otherUser, otherToken] = TestUser();
    EXPECT_NE(SocialLoginWith(otherToken).body["playerId"], first.body["playerId"]);
}

TEST_P(SocialLoginApi, ForgedAndExpiredTokensAreRefused) {
    auto [user, token] = TestUser();
    std::string forged = token;
    // Changes the last character whatever it is: a becomes b, anything else becomes a. Writing a
    // fixed letter could leave the token as it was.
    forged.back() = forged.back() == 'a' ? 'b' : 'a';
    auto a = SocialLoginWith(forged);
    EXPECT_EQ(a.status, 401);
    EXPECT_EQ(a.Code(), "SocialTokenRefused");
    EXPECT_EQ(SocialLoginWith("EAA-made-up").Code(), "SocialTokenRefused");

    auto [u2, shortLived] = TestUser(60);
    // Accepted while fresh, so the refusal below can only be due to the time that passes.
    EXPECT_EQ(SocialLoginWith(shortLived).status, 200);
    // Moves the test's clock by 61 seconds, one more than the token's 60, without any real
    // waiting.
    nowMs += 61'000;
    auto expired = SocialLoginWith(shortLived);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.Code(), "SocialTokenRefused");
    EXPECT_NE(expired.Report().find("Social login failed"), std::string::npos);
}

TEST_P(SocialLoginApi, AnotherTitleIsRefused) {
    auto [user, token] = TestUser();
    // The token itself is good, so the 400 is about the title alone and differs from the 401 of a
    // bad token.
    auto a = SocialLoginWith(token, "some-other-game");
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.Code(), "TitleMismatch");
}

TEST_P(SocialLoginApi, TheBackendChecksTheAppAndExpiryTheNetworkReports) {
    // Well-formed answers that must still be refused. The first two say is_valid is true, so the
    // backend has to compare the app id and the expiry itself. The app id in the others must be
    // the configured one, or they would be refused for the wrong reason.
    struct Case {
        const char* name;
        json data;
    } cases[] = {
        {"other app",
         {{"is_valid", true},
          {"app_id", "someone-elses-app"},
          {"user_id", "1001"},
          {"expires_at", 4'000'000'000}}},
        {"past expiry",
         {{"is_valid", true}, {"app_id", "beatstage-dev-app"}, {"user_id", "1001"}, {"expires_at", 1'000}}},
        {"not valid", {{"is_valid", false}, {"app_id", "beatstage-dev-app"}, {"user_id", "1001"}}},
        {"no user", {{"is_valid", true}, {"app_id", "beatstage-dev-app"}, {"expires_at", 4'000'000'000}}},
    };
    for (const auto& c : cases) {
        // Lives for one turn of the loop. Each turn has a new server and port, so the backend must
        // be pointed at it again.
        FakeGraph graph(c.data);
        PointGraphAt(graph.Url());
        auto a = SocialLoginWith("any-token");
        EXPECT_EQ(a.status, 401) << c.name << " " << a.body.dump();
        EXPECT_EQ(a.Code(), "SocialTokenRefused") << c.name;
    }
}

TEST_P(SocialLoginApi, AMalformedAnswerOfTheNetworkIsABadGateway) {
    // Answers of the wrong shape, as opposed to a clear no. The text "true" is not taken for the
    // boolean, and a missing is_valid is malformed, while a missing user_id in the test above is a
    // refusal.
    struct Case {
        const char* name;
        json data;
    } cases[] = {
        {"validity as text", {{"is_valid", "true"}, {"app_id", "beatstage-dev-app"}, {"user_id", "1001"}}},
        {"no validity", {{"app_id", "beatstage-dev-app"}, {"user_id", "1001"}}},
        {"app id a number", {{"is_valid", true}, {"app_id", 5}, {"user_id", "1001"}}},
        {"expiry as text",
         {{"is_valid", true}, {"app_id", "beatstage-dev-app"}, {"user_id", "1001"}, {"expires_at", "soon"}}},
        {"user id a number", {{"is_valid", true}, {"app_id", "beatstage-dev-app"}, {"user_id", 1001}}},
        {"data a list", json::array({1, 2})},
    };
    for (const auto& c : cases) {
        FakeGraph graph(c.data);
        PointGraphAt(graph.Url());
        auto a = SocialLoginWith("any-token");
        EXPECT_EQ(a.status, 502) << c.name << " " << a.body.dump();
        EXPECT_EQ(a.Code(), "SocialUnavailable") << c.name;
        EXPECT_NE(a.Report().find("Social login failed"), std::string::npos) << c.name;
    }
}

TEST_P(SocialLoginApi, AnUnreachableNetworkIsReportedAsSuch) {
    // Nothing is expected to listen on port 1 of this machine, so the connection fails and no
    // answer comes at all.
    PointGraphAt("http://127.0.0.1:1");
    auto a = SocialLoginWith("any-token");
    EXPECT_EQ(a.status, 502);
    EXPECT_EQ(a.Code(), "SocialUnavailable");
}

}  // namespace bs::test
