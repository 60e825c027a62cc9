/*
 * Exercises the HTTP client against a small server that listens on its own thread. A test sends a
 * request, steps the engine until a callback sets a flag, and then reads what the callback stored.
 * One route answers its first two requests late, from which the retry cases get their expected
 * counts. Other tests cover a refused connection, a coroutine that waits for a download, and an
 * answer whose owner is gone.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "online/HttpClient.h"

using namespace bs;

namespace {

// A real HTTP server on a free loopback port for the length of one test.
class LoopbackServer {
public:
    // Binding is done on the calling thread, so the port is known before the listener starts. The
    // constructor returns only once the server runs, so a request sent right after it finds
    // someone listening.
    LoopbackServer() {
        server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hi there", "text/plain");
        });
        server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 201;
            // Tag and body come back in one string, so one comparison covers both: tag t1 with
            // body payload gives "t1:payload". Status 201 shows that the real status is passed on,
            // not a plain 200.
            res.set_content(req.get_header_value("X-Tag") + ":" + req.body, "text/plain");
        });
        // Too slow for the client twice, then in time; it tells the tags of every request it saw.
        server.Post("/flaky", [this](const httplib::Request& req, httplib::Response& res) {
            // Counted under the lock but used outside it, so a retry that arrives while an earlier
            // request still sleeps is not held up by the mutex.
            size_t seen;
            {
                std::lock_guard lock(mutex);
                tags.push_back(req.get_header_value("X-Tag") + ":" + req.body);
                seen = tags.size();
            }
            // The client allows 0.3 s, so requests one and two run out of time and the third is
            // answered at once.
            if (seen <= 2) std::this_thread::sleep_for(std::chrono::milliseconds(700));
            res.set_content("done", "text/plain");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        // Stopping ends the listen call, which lets the join return. The thread must be joined,
        // since destroying a joinable std::thread terminates the program.
        server.stop();
        thread.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    std::vector<std::string> Tags() {
        // Returns a copy made under the lock, because handlers run on other threads.
        std::lock_guard lock(mutex);
        return tags;
    }

private:
    std::mutex mutex;
    std::vector<std::string> tags;
    httplib::Server server;
    int port = 0;
    std::thread thread;
};

// Steps frames until done() or a generous number of frames; the frames themselves take no time.
template <class F>
void StepUntil(Engine& engine, F done) {
    // With a 2 ms pause per frame, 2000 frames last at least 4 s. Nothing is returned, so callers
    // check their flag themselves.
    for (int i = 0; i < 2000 && !done(); ++i) {
        engine.Step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST(HttpClient, AnswersArriveOnTheMainThreadBetweenFrames) {
    LoopbackServer server;
    Engine engine;
    const auto mainThread = std::this_thread::get_id();
    HttpResponse got;
    bool onMain = false;
    bool done = false;
    HttpRequest req;
    req.method = "POST";
    req.url = server.Url("/echo");
    req.headers = {{"X-Tag", "t1"}};
    req.body = "payload";
    HttpClient::Of(engine).Send(req, [&](const HttpResponse& r) {
        got = r;
        // Noted inside the callback because neither fact can be seen afterwards: it runs on the
        // stepping thread and while a frame is in progress.
        onMain = std::this_thread::get_id() == mainThread && engine.InFrame();
        done = true;
    });
    StepUntil(engine, [&] { return done; });
    ASSERT_TRUE(done);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(got.status, 201);
    EXPECT_EQ(got.body, "t1:payload");
    EXPECT_TRUE(got.Ok());
}

TEST(HttpClient, RefusedConnectionIsAReadableError) {
    Engine engine;
    HttpRequest req;
    req.url = "http://127.0.0.1:1/nothing";
    HttpResponse r = HttpClient::Perform(req);
    EXPECT_FALSE(r.Ok());
    // Status 0 means no HTTP answer came; the error then has to name the address that failed.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.error.find("127.0.0.1:1/nothing"), std::string::npos) << r.error;
}

TEST(HttpClient, ARequestAllowedMoreAttemptsIsSentAgainAsItWasUntilAnswered) {
    // One or two attempts are used up by the slow answers and end with status 0. Three reach the
    // quick answer, and with five allowed sending still stops at three.
    struct Case {
        int attempts;
        int status;  // 0: no answer came
        size_t sent;
    } cases[] = {{1, 0, 1}, {2, 0, 2}, {3, 200, 3}, {5, 200, 3}};
    for (const auto& c : cases) {
        // A new server for each case, since the count that decides between slow and quick lives in
        // it.
        LoopbackServer server;
        Engine engine;
        HttpRequest req;
        req.method = "POST";
        req.url = server.Url("/flaky");
        req.headers = {{"X-Tag", "key-1"}};
        req.body = "once";
        req.attempts = c.attempts;
        req.retryDelaySeconds = 0.01;
        req.timeoutSeconds = 0.3;
        HttpResponse got;
        bool done = false;
        HttpClient::Of(engine).Send(req, [&](const HttpResponse& r) {
            got = r;
            done = true;
        });
        StepUntil(engine, [&] { return done; });
        ASSERT_TRUE(done);
        EXPECT_EQ(got.status, c.status) << c.attempts;
        EXPECT_EQ(got.error.empty(), c.status != 0) << c.attempts;
        auto tags = server.Tags();
        EXPECT_EQ(tags.size(), c.sent) << c.attempts;
        for (const auto& t : tags) EXPECT_EQ(t, "key-1:once");
        if (c.status == 200) {
            EXPECT_EQ(got.Header("content-type"), "text/plain");
        }
    }
}

struct Fetcher : Behaviour {
    std::string url;
    HttpResponse result;
    bool finished = false;
    Routine Fetch() {
        result = co_await Download(url);
        // Set after result is assigned, so a test that sees the flag can read the result.
        finished = true;
    }
};

TEST(HttpClient, DownloadResumesTheRoutineWithTheBody) {
    LoopbackServer server;
    Engine engine;
    auto* f = engine.CreateNode("f")->AddBehaviour<Fetcher>();
    f->url = server.Url("/hello");
    f->StartRoutine(f->Fetch());
    StepUntil(engine, [&] { return f->finished; });
    ASSERT_TRUE(f->finished);
    EXPECT_EQ(f->result.body, "hi there");
}

TEST(HttpClient, AnswerForADestroyedOwnerIsDropped) {
    LoopbackServer server;
    Engine engine;
    // One worker, so the second answer is posted only after the first one.
    HttpClient& client = *engine.AddSystem<HttpClient>(engine, 1);
    Node* n = engine.CreateNode("owner");
    auto* owner = n->AddBehaviour<Fetcher>();
    int calls = 0;
    bool other = false;
    HttpRequest req;
    req.url = server.Url("/hello");
    client.Send(req, *owner, [&](const HttpResponse&) { ++calls; });
    n->Destroy();
    engine.Step(1.0 / 60);
    // This request has no owner, so its answer does arrive. Only then does a count of 0 mean the
    // first answer was dropped and not merely late.
    client.Send(req, [&](const HttpResponse&) { other = true; });
    StepUntil(engine, [&] { return other; });
    ASSERT_TRUE(other);
    EXPECT_EQ(calls, 0);
}

}  // namespace
