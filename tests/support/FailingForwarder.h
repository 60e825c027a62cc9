#pragma once
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "protocol/ErrorCode.h"
#include "protocol/ErrorReport.h"
#include "protocol/ExecuteFunction.h"
#include "services/common/HttpService.h"

namespace bs::test {

// An HTTP forwarder on a free loopback port between the game's backend client and the real
// backend. Every request is passed on as it came, except that while a failure is armed, a request
// whose body holds the chosen text is answered here and never reaches the backend. That makes
// one call in a chain fail while the calls before and after it really happen. A hold instead
// keeps the first such request waiting, before or after the backend did it, until released: a
// test can stop the client at that very step.
class FailingForwarder {
public:
    enum class Answer {
        Unavailable,  // the backend's own report for a service that is down (503)
        BareGateway,  // a 502 with a plain-text body, no report: what a proxy in front would say
        LostAnswer,   // passed on and done by the backend, but its answer never comes back (a 504)
    };

    explicit FailingForwarder(std::string backendUrl) : backendUrl(std::move(backendUrl)), http(Options()) {
        http.Post(".*", [this](const HttpServerRequest& req, HttpServerResponse& res) { Handle(req, res); });
        http.Start();
    }
    ~FailingForwarder() { http.Stop(); }
    FailingForwarder(const FailingForwarder&) = delete;
    FailingForwarder& operator=(const FailingForwarder&) = delete;

    std::string Url() const { return http.Url(); }

    void Fail(std::string bodyPart, Answer how) {
        std::lock_guard lock(mutex);
        failPart = std::move(bodyPart);
        failHow = how;
    }
    void Heal() {
        std::lock_guard lock(mutex);
        failPart.clear();
    }

    // The first request whose body holds bodyPart from now on waits here, before it is passed on
    // or, with afterBackend, once the backend has answered it, until Release. Its answer is then
    // passed on (or, held before the backend, a 503 is).
    void Hold(std::string bodyPart, bool afterBackend) {
        std::lock_guard lock(mutex);
        holdPart = std::move(bodyPart);
        holdAfter = afterBackend;
        claimed = holding = released = false;
    }
    bool Holding() const {
        std::lock_guard lock(mutex);
        return holding;
    }
    void Release() {
        {
            std::lock_guard lock(mutex);
            released = true;
            holdPart.clear();
        }
        changed.notify_all();
    }

    // The bodies so far that held bodyPart, in the order they came, passed on or refused.
    std::vector<std::string> Seen(const std::string& bodyPart) const {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const std::string& body : bodies)
            if (body.find(bodyPart) != std::string::npos) out.push_back(body);
        return out;
    }
    // The Idempotency-Key headers of those requests (empty where a request had none).
    std::vector<std::string> KeysSeen(const std::string& bodyPart) const {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (size_t i = 0; i < bodies.size(); ++i)
            if (bodies[i].find(bodyPart) != std::string::npos) out.push_back(keys[i]);
        return out;
    }

    // The report an Unavailable answer carries, worded as the backend words it for a server
    // function whose data store is down; the same for every refused request.
    static ErrorReport UnavailableReport() {
        ErrorReport r;
        r.status = 503;
        r.code = ErrorCode::StorageUnavailable;
        r.operation = ExecuteFunction::title;
        r.message = "the game's data store is not available right now; try again in a moment";
        r.requestId = "f0rwa4de";
        return r;
    }

private:
    static HttpServiceOptions Options() {
        HttpServiceOptions o;
        o.threads = 4;
        return o;
    }

    // Waits while this request is the one held (holding from now on); true when it was.
    bool WaitIfHeld(bool hold) {
        if (!hold) return false;
        std::unique_lock lock(mutex);
        holding = true;
        changed.wait(lock, [this] { return released; });
        return true;
    }

    void Handle(const HttpServerRequest& req, HttpServerResponse& res) {
        bool refuse = false;
        bool holdBefore = false, holdAfterBackend = false;
        Answer how = Answer::Unavailable;
        {
            std::lock_guard lock(mutex);
            bodies.push_back(req.body);
            keys.push_back(req.Header("Idempotency-Key"));
            refuse = !failPart.empty() && req.body.find(failPart) != std::string::npos;
            how = failHow;
            if (!holdPart.empty() && !claimed && req.body.find(holdPart) != std::string::npos) {
                holdBefore = !holdAfter;
                holdAfterBackend = holdAfter;
                claimed = true;
            }
        }
        if (WaitIfHeld(holdBefore)) {
            res.status = 503;
            res.SetContent("held by the test", "text/plain");
            return;
        }
        if (refuse && how != Answer::LostAnswer) {
            if (how == Answer::Unavailable) {
                const ErrorReport r = UnavailableReport();
                res.status = r.status;
                res.SetContent(r.ToJson().dump(), "application/json");
            } else {
                res.status = 502;
                res.SetContent("Bad Gateway", "text/plain");
            }
            return;
        }
        httplib::Client backend(backendUrl);
        httplib::Headers headers;
        for (const char* name : {"Authorization", "Accept", "Idempotency-Key"})
            if (!req.Header(name).empty()) headers.emplace(name, req.Header(name));
        const std::string type = req.Header("Content-Type");
        auto answer = backend.Post(req.path, headers, req.body, type.empty() ? "application/json" : type);
        if (!answer) {
            // The test's own plumbing broke; say so plainly rather than pass for a backend answer.
            res.status = 599;
            res.SetContent("the forwarder could not reach the backend", "text/plain");
            return;
        }
        WaitIfHeld(holdAfterBackend);
        if (refuse) {
            res.status = 504;
            res.SetContent("Gateway Timeout", "text/plain");
            return;
        }
        res.status = answer->status;
        res.SetContent(answer->body, answer->get_header_value("Content-Type"));
    }

    std::string backendUrl;
    HttpService http;
    mutable std::mutex mutex;
    std::vector<std::string> bodies;
    std::vector<std::string> keys;
    std::string failPart;
    Answer failHow = Answer::Unavailable;
    std::condition_variable changed;
    std::string holdPart;
    bool holdAfter = false;
    bool claimed = false;  // the held request came
    bool holding = false;  // and waits at its point
    bool released = false;
};

}  // namespace bs::test
