/*
 * Runs an HttpService inside the test process and talks to it mostly through raw sockets, so that
 * slow, malformed or pipelined bytes go out exactly as a test writes them. The limit tests share a
 * fixture: each one adjusts a set of short options, starts the service with them and then watches
 * for a status line or a closed connection. The /hold route parks a handler until the test
 * releases it, which lets a test fill the service on purpose. The last two tests build a service
 * of their own, with the routes they need.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "services/common/HttpService.h"
#include "tests/services/support/RawConnection.h"

namespace bs::test {

// The HTTP layer alone, with a route or two of its own and short deadlines, so that each limit
// shows within a second or two.
class HttpServiceLimits : public ::testing::Test {
protected:
    // Call it once in a test, before Port(). The routes and the observer are in place before the
    // service starts, so no request can arrive ahead of them.
    void Start(HttpServiceOptions o) {
        service = std::make_unique<HttpService>(o);
        service->Post("/echo", [](const HttpServerRequest& req, HttpServerResponse& res) {
            res.SetContent(req.body, "text/plain");
        });
        // Counts itself in before it waits, so a test can tell that the handler is really running.
        // The wait gives up the mutex, which leaves the observer, Release and other /hold requests
        // free to take it.
        service->Get("/hold", [this](const HttpServerRequest&, HttpServerResponse& res) {
            std::unique_lock lock(mutex);
            ++holding;
            // One condition variable serves two predicates, the test's count and the handlers'
            // release, so a change has to wake all waiters and not just one.
            changed.notify_all();
            changed.wait(lock, [this] { return released; });
            res.SetContent("held", "text/plain");
        });
        // Takes the same mutex as the test body, which reads the list while the service is still
        // running.
        service->SetObserver([this](const std::string& route, int status, double) {
            std::lock_guard lock(mutex);
            observed.emplace_back(route, status);
        });
        service->Start();
    }
    // Releases first, so that no handler is still parked in /hold when the service is told to
    // stop, even if a failed assertion ended the test early. The service is null when a test never
    // called Start.
    void TearDown() override {
        Release();
        if (service) service->Stop();
    }
    // The flag stays set: a /hold request that comes later returns at once, and the second call
    // from TearDown changes nothing.
    void Release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    // Waits until n requests in total have entered /hold. The count never goes down, so it
    // includes handlers that have already been released.
    void WaitUntilHolding(int n) {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return holding >= n; }));
    }
    // Both deadlines are 800 ms, so a check at 0.4 s falls well before them. With two threads, one
    // parked in /hold still leaves one to answer other requests.
    static HttpServiceOptions Short() {
        HttpServiceOptions o;
        o.headerTimeoutMs = 800;
        o.idleTimeoutMs = 800;
        o.threads = 2;
        return o;
    }
    int Port() const { return service->Port(); }

    // Declared first and therefore destroyed last, after the mutex and the condition variable that
    // its callbacks use. That is why TearDown has to stop it explicitly.
    std::unique_ptr<HttpService> service;
    std::mutex mutex;
    std::condition_variable changed;
    int holding = 0;
    bool released = false;
    // Route and status of each request the observer was told of, in order of arrival; guarded by
    // the mutex.
    std::vector<std::pair<std::string, int>> observed;
};

TEST_F(HttpServiceLimits, AConnectionThatSendsNothingIsClosedAtTheHeaderTimeout) {
    Start(Short());
    RawConnection silent(Port());
    EXPECT_FALSE(silent.PeerClosed(0.4));  // not before its time
    EXPECT_TRUE(silent.PeerClosed(10));
}

// The deadline must cover the header as a whole. If each byte started it afresh, this client could
// hold its connection for the full length of the request.
TEST_F(HttpServiceLimits, AHeaderSentAByteAtATimeIsCutAtTheHeaderTimeout) {
    Start(Short());
    RawConnection slow(Port());
    // The request is 266 bytes long. At 50 ms a byte only about 16 are out when the 800 ms end, so
    // not even the request line is complete by then.
    const std::string request =
        "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nX-Padding: " + std::string(200, 'p') +
        "\r\n\r\nhi";
    bool cut = false;
    // A byte every 50 ms would take 13 s; the server ends it long before.
    for (size_t i = 0; i < request.size() && !cut; ++i) {
        // Either sign counts as a cut, because a send can still succeed locally just after the
        // peer has closed. The wait in PeerClosed also sets the pace of the loop.
        cut = !slow.Send(request.substr(i, 1)) || slow.PeerClosed(0.05);
    }
    EXPECT_TRUE(cut);
}

TEST_F(HttpServiceLimits, AKeepAliveConnectionIsClosedAfterTheIdleTimeout) {
    Start(Short());
    RawConnection c(Port());
    // HTTP/1.1 without a Connection header keeps the connection open after the answer, so the
    // close seen below comes from the idle timeout and not from the request.
    ASSERT_TRUE(c.Send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nhi"));
    std::string answer;
    EXPECT_EQ(c.ReadStatus(5, &answer), 200) << answer;
    EXPECT_FALSE(c.PeerClosed(0.4));
    EXPECT_TRUE(c.PeerClosed(10));
}

// Sends steadily but at a tenth of the required rate: 200 bytes a second against 2000. A deadline
// on single reads would not catch it, since each read gets its bytes in time.
TEST_F(HttpServiceLimits, ABodyBelowTheMinimumRateIsCut) {
    HttpServiceOptions o = Short();
    o.minBodyBytesPerSecond = 2000;
    o.headerTimeoutMs = 500;
    Start(o);
    RawConnection c(Port());
    ASSERT_TRUE(c.Send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 60000\r\n\r\n"));
    // 20 bytes every 100 ms: 200 bytes a second, each read well inside the per-read deadline.
    bool cut = false;
    // At most 100 times 20, or 2000, of the announced 60000 bytes are sent, so the body can't
    // complete and end the loop by an ordinary answer.
    for (int i = 0; i < 100 && !cut; ++i) cut = !c.Send(std::string(20, 'b')) || c.PeerClosed(0.1);
    EXPECT_TRUE(cut);
}

TEST_F(HttpServiceLimits, AtTheCapTheLongestIdleConnectionMakesRoom) {
    HttpServiceOptions o = Short();
    // Both timeouts are far beyond the 5 seconds waited below, so a connection closed within that
    // time was closed to make room and not for its age.
    o.headerTimeoutMs = 20000;
    o.idleTimeoutMs = 20000;
    o.maxConnections = 3;
    Start(o);
    RawConnection oldest(Port());
    RawConnection older(Port());
    while (service->OpenConnections() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A third one busy in a request, which is never cut for room.
    RawConnection busy(Port());
    ASSERT_TRUE(busy.Send("GET /hold HTTP/1.1\r\nHost: x\r\n\r\n"));
    WaitUntilHolding(1);
    // The fourth connection at a cap of three. Two of the others are idle and one is inside a
    // handler, so the one to go must be the first of the idle two.
    RawConnection newcomer(Port());
    EXPECT_TRUE(oldest.PeerClosed(5));
    ASSERT_TRUE(newcomer.Send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nhi"));
    EXPECT_EQ(newcomer.ReadStatus(5), 200);
    // One newcomer costs one connection: the second idle one has to stay open.
    EXPECT_FALSE(older.PeerClosed(0.1));
    Release();
    EXPECT_EQ(busy.ReadStatus(5), 200);
}

// With one thread and no queue, a single request parked in /hold uses up the whole capacity, and
// the next one has nowhere to wait.
TEST_F(HttpServiceLimits, PastTheQueueARequestIsRefusedAtOnceWithRetryAfter) {
    HttpServiceOptions o = Short();
    o.threads = 1;
    o.queueLimit = 0;
    o.retryAfterSeconds = 2;
    Start(o);
    std::thread holder([&] {
        httplib::Client c("127.0.0.1", Port());
        c.Get("/hold");
    });
    // Without this wait the /echo request could reach the only thread before /hold does and be
    // served.
    WaitUntilHolding(1);
    httplib::Client c("127.0.0.1", Port());
    auto refused = c.Post("/echo", "hi", "text/plain");
    // The refusal must be a proper HTTP answer; a connection that was merely dropped would leave
    // this result empty.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_EQ(refused->get_header_value("Retry-After"), "2");
    Release();
    // The join returns once the held request has its answer, so the next request no longer
    // competes with it for the thread.
    holder.join();
    auto later = c.Post("/echo", "hi", "text/plain");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->status, 200);
}

TEST_F(HttpServiceLimits, BrokenFramingGetsItsAnswerAndIsCounted) {
    HttpServiceOptions o = Short();
    o.maxBodyBytes = 1000;
    Start(o);
    struct Case {
        const char* name;
        // A std::string and not a character pointer, because one case carries a NUL byte, at which
        // a C string would end.
        std::string request;
        int status;
    } cases[] = {
        {"two lengths", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nhi",
         400},
        {"a list of lengths", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2, 2\r\n\r\nhi", 400},
        {"negative length", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\nhi", 400},
        {"length past 64 bits", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 1e20\r\n\r\nhi", 400},
        {"NUL in a header",
         std::string("POST /echo HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer T") + '\0' +
             "junk\r\nContent-Length: 2\r\n\r\nhi",
         400},
        {"length and chunked",
         "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n"
         "2\r\nhi\r\n0\r\n\r\n",
         400},
        {"too long by its length",
         "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n" + std::string(5000, 'x'), 413},
        {"too long in chunks",
         "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
             [] {
                 // Chunk sizes are hexadecimal: 190 is 1*256 + 9*16 = 400 bytes. Five chunks make
                 // 2000, and the limit of 1000 is passed in the third, at 1200. No length is
                 // announced beforehand, so the excess shows only while reading.
                 std::string chunks;
                 for (int i = 0; i < 5; ++i) chunks += "190\r\n" + std::string(400, 'x') + "\r\n";
                 return chunks + "0\r\n\r\n";
             }(),
         413},
        {"not HTTP", "HELLO THERE\r\n\r\n", 400},
        {"no route", "GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n", 404},
    };
    for (const auto& c : cases) {
        // Each case gets a connection of its own, since after broken framing there is no telling
        // where a next request would begin.
        RawConnection conn(Port());
        ASSERT_TRUE(conn.Send(c.request)) << c.name;
        std::string answer;
        EXPECT_EQ(conn.ReadStatus(5, &answer), c.status) << c.name << "\n" << answer;
    }
    // Each answered request is told to the observer, under the route it named.
    std::lock_guard lock(mutex);
    int counted400 = 0, counted413 = 0, counted404 = 0;
    // The 400s are counted under any route, as a request that isn't HTTP names none. A path
    // without a handler is reported as "other" and not by its own name.
    for (const auto& [route, status] : observed) {
        counted400 += status == 400;
        counted413 += status == 413 && route == "/echo";
        counted404 += status == 404 && route == "other";
    }
    // The table holds seven cases with 400, two with 413 and one with 404; a case added there
    // changes these numbers.
    EXPECT_EQ(counted400, 7);
    EXPECT_EQ(counted413, 2);
    EXPECT_EQ(counted404, 1);
}

TEST_F(HttpServiceLimits, PipelinedAndExpectContinueRequestsAreServed) {
    Start(Short());
    RawConnection c(Port());
    ASSERT_TRUE(c.Send(
        "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\n\r\naPOST /echo HTTP/1.1\r\nHost: x\r\n"
        "Content-Length: 1\r\n\r\nb"));
    // The connection stays open after both answers until the 800 ms idle timeout closes it, which
    // fits within the 1.5 seconds.
    std::string both = c.ReadUntilClosed(1.5);
    EXPECT_EQ(both.find("HTTP/1.1 200"), 0u) << both;
    // Searching from position 5 skips the first status line, so this finds the second answer.
    EXPECT_NE(both.find("HTTP/1.1 200", 5), std::string::npos) << both;
    RawConnection e(Port());
    ASSERT_TRUE(
        e.Send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nExpect: 100-continue\r\n\r\n"));
    // The interim answer is due before the body: the client sends its two bytes only after this.
    EXPECT_EQ(e.ReadStatus(5), 100);
    ASSERT_TRUE(e.Send("ok"));
    std::string answer;
    EXPECT_EQ(e.ReadStatus(5, &answer), 200);
}

// HEAD, a body sent from a file and a plain one, one after another on one connection: each
// answer's framing must leave the next one readable.
TEST(HttpServiceBodies, HeadAndFilePartsKeepTheConnectionInStep) {
    // An array and not a pointer to a literal, because mkstemp writes the final name over the X's.
    char path[] = "/tmp/bs-http-file-XXXXXX";
    const int made = ::mkstemp(path);
    ASSERT_GE(made, 0);
    const std::string bytes = "0123456789abcdefghij";
    ASSERT_EQ(::write(made, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(made);
    HttpServiceOptions o;
    o.threads = 2;
    HttpService service(o);
    service.Get("/text", [](const HttpServerRequest&, HttpServerResponse& res) {
        res.SetContent("hello", "text/plain");
    });
    service.Get("/file", [&](const HttpServerRequest&, HttpServerResponse& res) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw std::runtime_error("cannot open the test file");
        // Offset 3 and length 12 select "3456789abcde" from the 20 bytes. The descriptor is opened
        // anew for each request and handed to the part; the handler doesn't close it.
        res.SetFile(std::make_shared<HttpFilePart>(fd, 3, 12), "application/octet-stream");
    });
    service.Start();
    RawConnection c(service.Port());
    // All four requests go out in one write. Only the last asks to close, so reading until the
    // close collects all four answers without waiting for a timeout.
    ASSERT_TRUE(
        c.Send("HEAD /text HTTP/1.1\r\nHost: x\r\n\r\n"
               "HEAD /file HTTP/1.1\r\nHost: x\r\n\r\n"
               "GET /file HTTP/1.1\r\nHost: x\r\n\r\n"
               "GET /text HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    const std::string all = c.ReadUntilClosed(5);
    // Stopped before the file is removed, as the /file handler opens it by its path.
    service.Stop();
    std::remove(path);

    std::vector<std::pair<std::string, std::string>> answers;  // header, body
    size_t at = 0;
    // Which answers belong to HEAD requests, in the order sent. The parser must know, because
    // their headers look like those of a GET.
    const bool heads[] = {true, true, false, false};
    for (bool head : heads) {
        const size_t end = all.find("\r\n\r\n", at);
        ASSERT_NE(end, std::string::npos) << all;
        const std::string header = all.substr(at, end + 4 - at);
        const size_t len = header.find("Content-Length: ");
        ASSERT_NE(len, std::string::npos) << header;
        // 16 is the length of "Content-Length: " with its space.
        const size_t length = std::stoul(header.substr(len + 16));
        // A HEAD answer announces the length of the body but sends none, so the next answer starts
        // right after the blank line. For the GET of the file, 12 bytes are passed over.
        const size_t body = head ? 0 : length;
        answers.emplace_back(header, all.substr(end + 4, body));
        at = end + 4 + body;
    }
    EXPECT_EQ(at, all.size()) << "nothing after the last answer: " << all;
    EXPECT_NE(answers[0].first.find("Content-Length: 5\r\n"), std::string::npos) << answers[0].first;
    EXPECT_NE(answers[1].first.find("Content-Length: 12\r\n"), std::string::npos) << answers[1].first;
    EXPECT_EQ(answers[2].second, "3456789abcde");
    EXPECT_EQ(answers[3].second, "hello");
}

// The origins a service allows see their name in every answer, those the HTTP layer makes by
// itself too; a preflight never reaches a handler.
TEST(HttpServiceBodies, CorsNamesOnlyTheListedOrigins) {
    HttpServiceOptions o;
    o.threads = 1;
    // Below the 40 bytes posted first and above the 2 bytes posted last, so the HTTP layer refuses
    // one by itself and the handler answers the other.
    o.maxBodyBytes = 16;
    HttpService service(o);
    std::atomic<int> handled{0};
    service.Post("/call", [&](const HttpServerRequest&, HttpServerResponse& res) {
        ++handled;
        res.SetContent("{}", "application/json");
    });
    service.SetCors(CorsPolicy({"https://game.example.com"}, "POST", "Content-Type", 60));
    service.Start();
    // Every request passed in carries Connection: close, so the read ends with the answer and not
    // at the 5 seconds.
    auto ask = [&](const std::string& request) {
        RawConnection c(service.Port());
        c.Send(request);
        return c.ReadUntilClosed(5);
    };
    const std::string tooLarge =
        ask("POST /call HTTP/1.1\r\nHost: x\r\nOrigin: https://game.example.com\r\nContent-Length: 40\r\n"
            "Connection: close\r\n\r\n" +
            std::string(40, 'x'));
    EXPECT_EQ(tooLarge.substr(0, 12), "HTTP/1.1 413") << tooLarge;
    EXPECT_NE(tooLarge.find("Access-Control-Allow-Origin: https://game.example.com\r\n"), std::string::npos);
    const std::string preflight =
        ask("OPTIONS /call HTTP/1.1\r\nHost: x\r\nOrigin: https://game.example.com\r\n"
            "Access-Control-Request-Method: POST\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(preflight.substr(0, 12), "HTTP/1.1 204") << preflight;
    // A 204 answer has no body, and HTTP forbids a Content-Length on it.
    EXPECT_EQ(preflight.find("Content-Length"), std::string::npos) << preflight;
    // Neither the oversized body nor the preflight may have reached the handler.
    EXPECT_EQ(handled.load(), 0);
    // This origin begins with the allowed one, so a comparison by prefix would let it pass; only
    // the whole name may match. The request is still served, just without the CORS headers.
    const std::string other =
        ask("POST /call HTTP/1.1\r\nHost: x\r\nOrigin: https://game.example.com.evil.example\r\n"
            "Content-Length: 2\r\nConnection: close\r\n\r\n{}");
    EXPECT_EQ(other.substr(0, 12), "HTTP/1.1 200") << other;
    EXPECT_EQ(other.find("Access-Control"), std::string::npos) << other;
    EXPECT_EQ(handled.load(), 1);
    service.Stop();
}

}  // namespace bs::test
