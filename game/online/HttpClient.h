#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Routine.h"

namespace bs {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double timeoutSeconds = 20;
    // Sent again, word for word, when no answer came (no connection, a timeout, a connection
    // that broke): only for requests that are safe to repeat, such as writes carrying an
    // Idempotency-Key.
    int attempts = 1;
    double retryDelaySeconds = 0.5;
};

struct HttpResponse {
    int status = 0;  // 0 when no answer arrived
    std::string body;
    std::string contentType;
    std::string error;  // transport failure (no connection, timeout), else empty
    std::vector<std::pair<std::string, std::string>> headers;
    bool Ok() const { return error.empty() && status >= 200 && status < 300; }
    // The first header of that name (without regard to case); empty when absent.
    std::string Header(const std::string& name) const;
};

// Requests run on worker threads (libcurl) on the desktop and through the browser's fetch in a
// page; answers are delivered on the main thread between frames, through Engine::Post.
class HttpClient : public EngineSystem {
public:
    explicit HttpClient(Engine& engine, int workers = 2);
    ~HttpClient() override;

    // The engine's client, added on first use.
    static HttpClient& Of(Engine& engine);

    using Callback = std::function<void(const HttpResponse&)>;
    void Send(HttpRequest request, Callback onDone);
    // As Send, but the answer is dropped when owner no longer exists by then.
    void Send(HttpRequest request, const Behaviour& owner, Callback onDone);

    // Blocking, on the calling thread: for tools and tests outside the frame loop (desktop only:
    // a page cannot wait).
    static HttpResponse Perform(const HttpRequest& request);

    // Only a request that got no answer at all is sent again: an answer, even a refusal, is the
    // server's word and goes to the caller.
    static bool WorthAnotherAttempt(const HttpResponse& r) { return !r.error.empty(); }

private:
    struct Transport;  // the platform's: curl workers, or the browser's fetch
    Engine& engine;
    std::unique_ptr<Transport> transport;
};

struct DownloadState : RoutineSignal {
    HttpResponse response;
};

// co_await Download(url) in a routine: the answer of a GET of url.
struct DownloadAwaiter {
    std::string url;
    std::shared_ptr<DownloadState> state = std::make_shared<DownloadState>();
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    HttpResponse await_resume() { return std::move(state->response); }
};
inline DownloadAwaiter Download(std::string url) {
    return DownloadAwaiter{std::move(url)};
}

}  // namespace bs
