#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "services/common/CorsPolicy.h"
#include "services/common/HttpServerRequest.h"

namespace bs {

struct HttpServiceOptions {
    std::string host = "127.0.0.1";
    int port = 0;           // 0 picks a free port
    int ioThreads = 2;      // threads that only move bytes and parse HTTP
    int threads = 16;       // workers that run the handlers (the store's blocking work)
    int queueLimit = 1024;  // requests waiting for a worker; past it 503 at once
    size_t maxBodyBytes = 64 * 1024;
    size_t maxHeaderBytes = 16 * 1024;
    int64_t headerTimeoutMs = 5000;  // from the connection (or the request's first byte) to its whole header
    int64_t idleTimeoutMs = 30000;   // keep-alive: waiting for the next request
    int64_t minBodyBytesPerSecond = 1024;  // after a grace of headerTimeoutMs
    size_t maxConnections = 10000;         // past it the longest idle connection is closed
    int retryAfterSeconds = 1;             // told to clients when the queue is full
    std::string tlsCert;                   // HTTPS when both are set
    std::string tlsKey;
};

class WorkerPool;
class ConnectionTable;
class HttpConnection;

// One HTTP/1.1 listener, event-driven (Boost.Beast over Asio, a coroutine per connection): a
// few I/O threads hold any number of connections, each under deadlines for its header, its
// body and its keep-alive wait, while the handlers run on a worker pool with a bounded queue.
//
// Routes are added before Start(); a pattern with one of ( [ * + ? | is a regular expression
// matched on the whole path, any other pattern the path itself. A HEAD request runs the GET
// route and is answered with its header alone. Start() binds, so Url() is known when it
// returns.
class HttpService {
public:
    using Handler = std::function<void(const HttpServerRequest&, HttpServerResponse&)>;
    enum class Runs {
        OnWorkers,  // the default: anything that may block
        Inline      // on the I/O thread: quick work that never blocks (metrics)
    };

    explicit HttpService(const HttpServiceOptions& options);
    ~HttpService();

    void Get(const std::string& pattern, Handler handler, Runs runs = Runs::OnWorkers);
    void Post(const std::string& pattern, Handler handler, Runs runs = Runs::OnWorkers);
    // Fills the answers the service gives by itself, with res.status set already: 400 (an
    // unreadable request), 404 (no route), 413 (too large), 500 (a handler threw), 503 (the
    // queue is full). Without one they carry a short JSON text.
    void SetErrorAnswer(Handler fill);
    // Told of every answer: the route's pattern ("other" when none matched), the status and
    // the seconds from the request's header to its answer.
    void SetObserver(std::function<void(const std::string& route, int status, double seconds)> observer);
    // Browser pages of these origins may call the service: preflights are answered before any
    // route, and every answer to a listed origin names it (see CorsPolicy).
    void SetCors(CorsPolicy policy) { cors = std::move(policy); }
    const CorsPolicy* Cors() const { return cors.Empty() ? nullptr : &cors; }

    void Start();  // throws std::runtime_error when the address cannot be bound
    void Stop();

    int Port() const { return port; }
    std::string Url() const;
    const HttpServiceOptions& Options() const { return options; }

    size_t OpenConnections() const;
    size_t IdleConnections() const;

    // The parts HttpConnection serves with.
    struct Route {
        std::string method;
        std::string pattern;
        std::unique_ptr<std::regex> regex;
        Handler handler;
        Runs runs;
    };
    // The route of a request; fills req.matches. Null when none.
    const Route* Find(HttpServerRequest& req) const;
    // Runs the route's handler, turning an exception into a 500 answer.
    void Handle(const Route& route, const HttpServerRequest& req, HttpServerResponse& res) const;
    void FillError(const HttpServerRequest& req, HttpServerResponse& res) const;
    void Observe(const std::string& route, int status, double seconds) const;
    WorkerPool& Pool() const;
    ConnectionTable& Table() const;

private:
    struct Impl;

    void AddRoute(const char* method, const std::string& pattern, Handler handler, Runs runs);

    HttpServiceOptions options;
    std::vector<std::unique_ptr<Route>> routes;
    std::unordered_map<std::string, const Route*> exact;  // "METHOD path"
    Handler errorAnswer;
    CorsPolicy cors;
    std::function<void(const std::string&, int, double)> observer;
    int port = 0;
    std::unique_ptr<Impl> impl;
};

}  // namespace bs
