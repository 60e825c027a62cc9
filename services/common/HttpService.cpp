/*
 * Listens on one TCP address, spreads the accepted sockets over single-threaded I/O contexts and
 * maps requests to registered handlers. Start() binds, spawns AcceptLoop on the first context and
 * then starts one thread per context; each socket that is kept goes to HttpConnection. Routes, the
 * error answer and the observer are plain members without a lock, so they have to be set before
 * Start(). Stop() takes the pieces down so that what is referred to outlives its users.
 */
#include "services/common/HttpService.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "services/common/ConnectionTable.h"
#include "services/common/HttpConnection.h"
#include "services/common/WorkerPool.h"

namespace bs {

namespace net = boost::asio;
using tcp = net::ip::tcp;

struct HttpService::Impl {
    Impl(const HttpServiceOptions& o)
        : pool(o.threads, o.queueLimit), table(std::max<size_t>(o.maxConnections, 1)) {}

    // Declared first, destroyed last: connections leave the table as the I/O contexts end them.
    WorkerPool pool;
    ConnectionTable table;
    std::optional<net::ssl::context> tls;
    std::vector<std::unique_ptr<net::io_context>> contexts;
    // Keep run() from returning while a context has nothing to do; without them the thread of a
    // context that has no connection yet would end at once.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
    std::optional<tcp::acceptor> acceptor;
    std::vector<std::thread> threads;
    std::atomic<size_t> next{0};
    bool running = false;
};

HttpService::HttpService(const HttpServiceOptions& o) : options(o), impl(std::make_unique<Impl>(o)) {
    if (!options.tlsCert.empty()) {
        try {
            impl->tls.emplace(net::ssl::context::tls_server);
            impl->tls->set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                                   net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 |
                                   net::ssl::context::no_tlsv1_1);
            impl->tls->use_certificate_chain_file(options.tlsCert);
            impl->tls->use_private_key_file(options.tlsKey, net::ssl::context::pem);
        } catch (const std::exception&) {
            throw std::runtime_error("cannot load the TLS certificate " + options.tlsCert + " and its key");
        }
    }
}

// Destroying a std::thread that was not joined ends the process, so the threads are joined before
// impl goes.
HttpService::~HttpService() {
    Stop();
}

void HttpService::AddRoute(const char* method, const std::string& pattern, Handler handler, Runs runs) {
    auto r = std::make_unique<Route>();
    r->method = method;
    r->pattern = pattern;
    r->handler = std::move(handler);
    r->runs = runs;
    // A pattern without these characters goes into the hash map under a key such as "GET /path".
    // The pointer stays valid while routes grows, because each Route is its own heap object.
    // Adding the same method and path again makes Find() return the later route.
    if (pattern.find_first_of("([*+?|") != std::string::npos)
        r->regex = std::make_unique<std::regex>(pattern);
    else
        exact[r->method + " " + pattern] = r.get();
    routes.push_back(std::move(r));
}

void HttpService::Get(const std::string& p, Handler h, Runs runs) {
    AddRoute("GET", p, std::move(h), runs);
}
void HttpService::Post(const std::string& p, Handler h, Runs runs) {
    AddRoute("POST", p, std::move(h), runs);
}
void HttpService::SetErrorAnswer(Handler fill) {
    errorAnswer = std::move(fill);
}
void HttpService::SetObserver(std::function<void(const std::string&, int, double)> o) {
    observer = std::move(o);
}

// Tries the exact paths first, then the regular expressions in the order they were added: an exact
// route wins over a pattern that also matches, and among patterns the first match wins. HEAD is
// looked up as GET, but req.method stays as it was.
const HttpService::Route* HttpService::Find(HttpServerRequest& req) const {
    const std::string method = req.method == "HEAD" ? "GET" : req.method;
    auto it = exact.find(method + " " + req.path);
    if (it != exact.end()) {
        req.matches = {req.path};
        return it->second;
    }
    for (const auto& r : routes) {
        if (!r->regex || r->method != method) continue;
        std::smatch m;
        if (std::regex_match(req.path, m, *r->regex)) {
            // Copies the groups into strings, as m only points into req.path.
            req.matches.assign(m.begin(), m.end());
            return r.get();
        }
    }
    return nullptr;
}

void HttpService::Handle(const Route& route, const HttpServerRequest& req, HttpServerResponse& res) const {
    try {
        route.handler(req, res);
    } catch (const std::exception& e) {
        spdlog::error("{} {}: {}", req.method, route.pattern, e.what());
        // Drops whatever the handler had filled in before it threw, so no half-made body or header
        // goes out with the 500.
        res = {};
        res.status = 500;
        FillError(req, res);
    } catch (...) {
        res = {};
        res.status = 500;
        FillError(req, res);
    }
}

// Needs res.status set by the caller. When errorAnswer is absent or throws, the body for a 404 is
// {"error":{"status":404}}.
void HttpService::FillError(const HttpServerRequest& req, HttpServerResponse& res) const {
    if (errorAnswer) {
        try {
            errorAnswer(req, res);
            return;
        } catch (const std::exception& e) {
            spdlog::error("writing an error answer failed: {}", e.what());
        }
    }
    res.SetContent(nlohmann::json{{"error", {{"status", res.status}}}}.dump(), "application/json");
}

void HttpService::Observe(const std::string& route, int status, double seconds) const {
    if (observer) observer(route, status, seconds);
}

WorkerPool& HttpService::Pool() const {
    return impl->pool;
}
ConnectionTable& HttpService::Table() const {
    return impl->table;
}
size_t HttpService::OpenConnections() const {
    return impl->table.Open();
}
size_t HttpService::IdleConnections() const {
    return impl->table.Idle();
}

namespace {

net::awaitable<void> AcceptLoop(HttpService& service, tcp::acceptor& acceptor,
                                std::vector<std::unique_ptr<net::io_context>>& contexts,
                                std::atomic<size_t>& next, net::ssl::context* tls, ConnectionTable& table) {
    using net::as_tuple;
    using net::use_awaitable;
    net::steady_timer pause(acceptor.get_executor());
    for (;;) {
        // Takes turns: with two contexts the sockets go to 0, 1, 0, 1. A failed accept uses up a
        // turn too.
        auto& target = *contexts[next++ % contexts.size()];
        auto [ec, socket] = co_await acceptor.async_accept(target, as_tuple(use_awaitable));
        if (ec) {
            // Stop() closes the acceptor, which completes a pending accept with operation_aborted
            // and ends the loop here.
            if (ec == net::error::operation_aborted || !acceptor.is_open()) co_return;
            // Out of descriptors or memory: wait a moment instead of spinning on the error.
            spdlog::warn("accepting a connection failed: {}", ec.message());
            pause.expires_after(std::chrono::milliseconds(50));
            co_await pause.async_wait(as_tuple(use_awaitable));
            continue;
        }
        if (!table.MakeRoom()) {
            // Every connection is in the middle of a request: this one cannot be served now.
            boost::system::error_code ignored;
            socket.close(ignored);
            continue;
        }
        boost::system::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        HttpConnection::Start(service, std::move(socket), tls, std::chrono::steady_clock::now());
    }
}

}  // namespace

void HttpService::Start() {
    if (impl->running) return;
    const int ioThreads = std::max(options.ioThreads, 1);
    for (int i = 0; i < ioThreads; ++i) {
        // One thread runs each context, so coroutines of the same context never run at the same
        // time; the 1 is the hint that tells Asio so.
        impl->contexts.push_back(std::make_unique<net::io_context>(1));
        impl->guards.push_back(net::make_work_guard(*impl->contexts.back()));
    }
    boost::system::error_code ec;
    auto address = net::ip::make_address(options.host, ec);
    if (ec) throw std::runtime_error("cannot listen on " + options.host + ": not an IP address");
    tcp::endpoint endpoint(address, static_cast<unsigned short>(options.port));
    impl->acceptor.emplace(*impl->contexts[0]);
    // Each step runs only when the one before it succeeded, so ec still holds the first error when
    // it is reported below.
    impl->acceptor->open(endpoint.protocol(), ec);
    if (!ec) impl->acceptor->set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) impl->acceptor->bind(endpoint, ec);
    // A deep backlog, so that hundreds of clients connecting at once are not turned away.
    if (!ec) impl->acceptor->listen(4096, ec);
    if (ec) {
        impl->acceptor.reset();
        throw std::runtime_error("cannot listen on " + options.host + ":" + std::to_string(options.port) +
                                 ": " + ec.message());
    }
    // Asks the socket, since a configured port of 0 is replaced by the one the system picked.
    port = impl->acceptor->local_endpoint().port();
    net::co_spawn(*impl->contexts[0],
                  AcceptLoop(*this, *impl->acceptor, impl->contexts, impl->next,
                             impl->tls ? &*impl->tls : nullptr, impl->table),
                  net::detached);
    // The threads start last: a failure above throws with none of them running, and AcceptLoop
    // begins only once contexts[0] has its thread.
    for (auto& c : impl->contexts) impl->threads.emplace_back([ctx = c.get()] { ctx->run(); });
    impl->running = true;
}

void HttpService::Stop() {
    if (!impl || !impl->running) return;
    impl->running = false;
    // No new connections, the open ones told to end, the handlers that run allowed to finish.
    net::post(*impl->contexts[0], [this] {
        boost::system::error_code ignored;
        // Runs on the thread of contexts[0], where AcceptLoop uses the acceptor, because an Asio
        // acceptor must not be used by two threads at once.
        impl->acceptor->close(ignored);
    });
    impl->table.CloseAll();
    impl->pool.Stop();
    for (auto& c : impl->contexts) c->stop();
    for (auto& t : impl->threads) t.join();
    impl->threads.clear();
    // The guards and the acceptor refer to the contexts, so they are released first, and only
    // after the join, when no thread uses them any more.
    impl->guards.clear();
    impl->acceptor.reset();
    // Destroying the contexts destroys the coroutines still suspended in them.
    impl->contexts.clear();
}

// Turns the wildcard host into the loopback address, which a client on this machine can connect
// to, and puts an IPv6 host in brackets, so that its colons are not taken for the one before the
// port. Before Start() the port is still 0.
std::string HttpService::Url() const {
    std::string host = options.host;
    if (host == "0.0.0.0") host = "127.0.0.1";
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return std::string(options.tlsCert.empty() ? "http" : "https") + "://" + host + ":" +
           std::to_string(port);
}

}  // namespace bs
