/*
 * Sends broken, oversized and misaddressed requests to a running backend and checks the status,
 * error code and readable report that come back. Most requests go through the fixture's HTTP
 * client, whose raw post takes the body as plain text; requests with NUL bytes or false lengths
 * are written by hand to a socket. Refusals are then confirmed from a second side: player data and
 * balance are read back to show that no change got through, or the metrics page is read to show
 * that the refusal was counted.
 */
#include "tests/services/support/BackendFixture.h"
#include "tests/services/support/RawConnection.h"

namespace bs::test {

class BadInputApi : public BackendTest {
protected:
    // The limit sits between the test bodies: the 400 brackets of the nesting case pass it and
    // must fail as malformed, while 8000 characters of data or a declared length of 9000 exceed it
    // and must give 413.
    void Configure(ServerSettings& s) override { s.maxBodyBytes = 4096; }
};
BS_BACKEND_TEST_SUITE(BadInputApi);

TEST_P(BadInputApi, EveryMalformedRequestGetsA4xxReportAndChangesNothing) {
    Player p = NewPlayer();
    // A balance other than zero lets the last check notice a loss as well as a gain.
    AddCoin(p, 10);
    struct Case {
        const char* name;
        std::string path;
        std::string body;
        int status;
        const char* code;
    } cases[] = {
        {"not json", "/v1/functions/execute", "{\"functionName\": addCoin", 400, "MalformedRequest"},
        {"empty body", "/v1/player/data", "", 400, "MalformedRequest"},
        {"array body", "/v1/player/data", "[1,2]", 400, "MalformedRequest"},
        {"deep nesting", "/v1/player/data", std::string(200, '[') + std::string(200, ']'), 400,
         "MalformedRequest"},
        {"wrong type", "/v1/store/purchase",
         R"({"storeId":"charactershop","currency":"CO","itemId":"c","price":"100"})", 400, "InvalidField"},
        {"missing field", "/v1/store/purchase", R"({"storeId":"charactershop","currency":"CO","price":100})",
         400, "InvalidField"},
        {"data not strings", "/v1/player/data", R"({"data":{"levelPlayer":5}})", 400, "InvalidField"},
        {"no data", "/v1/player/data", R"({"data":{}})", 400, "InvalidField"},
        {"too large", "/v1/player/data", R"({"data":{"k":")" + std::string(8000, 'x') + "\"}}", 413,
         "BodyTooLarge"},
        {"unknown operation", "/v1/player/delete-everything", "{}", 404, "UnknownOperation"},
        {"unversioned", "/player/info", "{}", 404, "UnknownOperation"},
    };
    // The ticket is a valid one in each case, so a refusal comes from the path or the body and not
    // from the login.
    for (const auto& c : cases) {
        auto a = api->PostRaw(c.path, c.body, p.ticket);
        EXPECT_EQ(a.status, c.status) << c.name << " " << a.body.dump();
        EXPECT_EQ(a.Code(), c.code) << c.name;
        EXPECT_FALSE(a.Report().empty()) << c.name;
    }
    // A GET of an operation is unknown too.
    auto get = api->client.Get("/v1/player/info");
    // A request that got no response has nothing to dereference, so the test has to stop here in
    // that case.
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 404);
    // Nothing changed and the service still serves.
    auto info = Info(p, {"levelPlayer", "k"});
    EXPECT_EQ(info.status, 200);
    EXPECT_TRUE(info.body["data"].empty());
    EXPECT_EQ(info.body["currencies"]["CO"], 10);
}

TEST_P(BadInputApi, AReportNamesTheOperationTheProblemAndTheField) {
    Player p = NewPlayer();
    auto a =
        api->PostRaw("/v1/store/purchase",
                     R"({"storeId":"charactershop","currency":"CO","itemId":"c","price":1.5})", p.ticket);
    EXPECT_EQ(a.body["error"]["details"]["field"], "price");
    const std::string report = a.Report();
    // rfind with position 0 can match only at the start, so this is a prefix test: the report must
    // open with the operation, then the field and the problem.
    EXPECT_EQ(report.rfind("Purchase item failed: price must be a whole number", 0), 0u) << report;
    EXPECT_NE(report.find("InvalidField, HTTP 400"), std::string::npos) << report;
}

TEST_P(BadInputApi, HealthAndMetricsAreServed) {
    auto health = api->client.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(json::parse(health->body)["store"], GetParam());
    // This has to be the one login the backend has seen, because the counter and the bucket below
    // are both expected to be exactly 1. A second player here would make them 2.
    NewPlayer();
    api->PostRaw("/v1/nothing", "{}");
    auto metrics = api->client.Get("/metrics");
    ASSERT_TRUE(metrics);
    EXPECT_NE(metrics->body.find("bs_requests_total{operation=\"/v1/login/custom\",status=\"200\"} 1"),
              std::string::npos)
        << metrics->body;
    // Histogram buckets are cumulative and +Inf holds all observations, so the count is 1 however
    // long the login took.
    EXPECT_NE(metrics->body.find("bs_request_seconds_bucket{operation=\"/v1/login/custom\",le=\"+Inf\"} 1"),
              std::string::npos);
    // Matches the name and label without a value, so the test does not depend on how many writes a
    // login makes.
    EXPECT_NE(metrics->body.find("bs_storage_seconds_count{kind=\"write\"}"), std::string::npos);
}

// In both requests the part before the NUL is valid by itself. Code that treated the NUL as the
// end of the text would therefore accept the request and credit 5 coins, which the status and the
// final balance would reveal.
TEST_P(BadInputApi, NulBytesEndNeitherATicketNorABody) {
    Player p = NewPlayer();
    const int port = RawConnection::PortOf(host->BackendUrl());
    // Opens a new connection per call, so whatever the backend does to the connection after
    // refusing the first request cannot affect the second.
    auto send = [&](const std::string& request) {
        RawConnection c(port);
        EXPECT_TRUE(c.Send(request));
        std::string answer;
        int status = c.ReadStatus(5, &answer);
        return std::make_pair(status, answer);
    };
    const std::string addCoin = R"({"functionName":"addCoin","functionParameter":{"val":5}})";
    // The NUL is added as a one-character std::string because a literal "\0junk" would be appended
    // as a C string and end before its first character.
    auto ticketWithNul =
        send("POST /v1/functions/execute HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + p.ticket +
             std::string(1, '\0') + "junk\r\nContent-Length: " + std::to_string(addCoin.size()) + "\r\n\r\n" +
             addCoin);
    EXPECT_EQ(ticketWithNul.first, 400) << ticketWithNul.second;
    // Content-Length is taken from this whole string, so the NUL and the four characters after it
    // count as body and must make the JSON malformed.
    const std::string body = addCoin + std::string(1, '\0') + "junk";
    auto bodyWithNul =
        send("POST /v1/functions/execute HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + p.ticket +
             "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(bodyWithNul.first, 400) << bodyWithNul.second;
    EXPECT_NE(bodyWithNul.second.find("MalformedRequest"), std::string::npos) << bodyWithNul.second;
    EXPECT_EQ(Balance(p), 0);
}

TEST_P(BadInputApi, AnswersTheHttpLayerGivesAreCountedInTheMetrics) {
    const int port = RawConnection::PortOf(host->BackendUrl());
    // The first request declares 9000 bytes but sends none, so its refusal has to come from the
    // header alone. The second declares a negative length, and the third is well formed but names
    // an unknown operation.
    for (const std::string& request :
         {std::string("POST /v1/player/data HTTP/1.1\r\nHost: x\r\nContent-Length: 9000\r\n\r\n"),
          std::string("POST /v1/player/data HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n"),
          std::string("POST /v1/no-such-thing HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}")}) {
        RawConnection c(port);
        ASSERT_TRUE(c.Send(request));
        std::string answer;
        // Here it is enough that some JSON answer arrives; which status each request got is
        // checked through the metrics below.
        EXPECT_NE(c.ReadStatus(5, &answer), 0) << request;
        EXPECT_NE(answer.find("application/json"), std::string::npos) << answer;
    }
    auto metrics = api->client.Get("/metrics");
    ASSERT_TRUE(metrics);
    // The value 1 means each refusal is counted once. The unknown path is counted under "other"
    // and not under its own name, so made-up paths do not add new labels.
    for (const char* line : {"bs_requests_total{operation=\"/v1/player/data\",status=\"413\"} 1",
                             "bs_requests_total{operation=\"/v1/player/data\",status=\"400\"} 1",
                             "bs_requests_total{operation=\"other\",status=\"404\"} 1"})
        EXPECT_NE(metrics->body.find(line), std::string::npos) << line << "\n" << metrics->body;
}

}  // namespace bs::test
