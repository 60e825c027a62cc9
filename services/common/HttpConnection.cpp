#include "services/common/HttpConnection.h"

#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "services/common/ConnectionTable.h"
#include "services/common/HttpService.h"
#include "services/common/WorkerPool.h"

namespace bs {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Steady = std::chrono::steady_clock;
using net::as_tuple;
using net::use_awaitable;
using ErrorCode = boost::system::error_code;

// Runs work on the pool and resumes the caller on its own executor: true when the work ran,
// false at once when the pool's queue was full.
template <class Token>
auto RunOnPool(WorkerPool& pool, std::function<void()> work, Token&& token) {
    return net::async_initiate<Token, void(bool)>(
        [&pool](auto handler, std::function<void()> w) {
            auto ex = net::get_associated_executor(handler);
            // The completion handler can only be moved, while the pool's std::function must be
            // copyable, so it travels in a shared_ptr.
            auto shared = std::make_shared<decltype(handler)>(std::move(handler));
            bool queued = pool.TrySubmit([shared, ex, w = std::move(w)] {
                w();
                // Posting brings the coroutine back to its own executor, so the session's stream
                // and flags are not touched from a pool thread.
                net::post(ex, [shared] { std::move (*shared)(true); });
            });
            if (!queued) net::post(ex, [shared] { std::move (*shared)(false); });
        },
        token, std::move(work));
}

// A body read from a file part as it is written, one buffer at a time.
struct FilePartBody {
    using value_type = std::shared_ptr<const HttpFilePart>;
    static std::uint64_t size(const value_type& part) { return part->length; }

    class writer {
    public:
        using const_buffers_type = net::const_buffer;
        template <bool isRequest, class Fields>
        writer(http::header<isRequest, Fields>&, const value_type& part)
            : part(*part), at(part->offset), remain(part->length) {}
        void init(ErrorCode& ec) { ec = {}; }
        boost::optional<std::pair<const_buffers_type, bool>> get(ErrorCode& ec) {
            ec = {};
            if (remain == 0) return boost::none;
            const size_t want = static_cast<size_t>(std::min<uint64_t>(remain, sizeof buffer));
            const ssize_t n = ::pread(part.fd, buffer, want, static_cast<off_t>(at));
            if (n <= 0) {
                // Shortened under us: the length sent can no longer be kept, so the connection ends.
                ec = boost::system::errc::make_error_code(
                    n < 0 ? static_cast<boost::system::errc::errc_t>(errno) : boost::system::errc::io_error);
                return boost::none;
            }
            at += static_cast<uint64_t>(n);
            remain -= static_cast<uint64_t>(n);
            return std::make_pair(net::const_buffer(buffer, static_cast<size_t>(n)), remain > 0);
        }

    private:
        const HttpFilePart& part;
        uint64_t at;
        uint64_t remain;
        char buffer[64 * 1024];
    };
};

bool HasNoBody(int status) {
    return status < 200 || status == 204 || status == 304;
}

// Failures of the peer or of a deadline end the connection without an answer; a request the
// parser refused gets one.
bool IsParseError(const ErrorCode& ec) {
    return ec.category() == http::make_error_code(http::error::end_of_stream).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message &&
           ec != http::error::need_more && ec != http::error::need_buffer;
}

int StatusOf(const ErrorCode& ec) {
    if (ec == http::error::body_limit) return 413;
    return 400;
}

template <class Stream>
class Session : public ConnectionTable::Entry {
public:
    static constexpr bool tls = !std::is_same_v<Stream, beast::tcp_stream>;

    template <class... Args>
    Session(HttpService& s, tcp::socket socket, Args&&... args)
        : service(s), options(s.Options()), stream(std::move(socket), std::forward<Args>(args)...) {}

    // Remove ignores an entry that was never added, so this also holds for a session whose
    // coroutine never reached Add.
    ~Session() override { service.Table().Remove(*this); }

    // May come from another thread, so the work is posted to the stream's executor; the captured
    // shared_ptr keeps the session alive until it has run. Cancelling ends only an operation that
    // is pending at that moment, and the closing flag stops a coroutine that is between
    // operations.
    void Close() override {
        net::post(stream.get_executor(), [self = shared_from_this(), this] {
            closing = true;
            ErrorCode ignored;
            Socket().cancel(ignored);
            Socket().shutdown(tcp::socket::shutdown_both, ignored);
        });
    }

    // The coroutine holds its session for as long as it runs.
    static net::awaitable<void> Run(std::shared_ptr<Session> self, Steady::time_point accepted) {
        co_await self->Serve(accepted);
    }

private:
    net::awaitable<void> Serve(Steady::time_point accepted);

    tcp::socket& Socket() { return beast::get_lowest_layer(stream).socket(); }
    beast::tcp_stream& Tcp() { return beast::get_lowest_layer(stream); }

    // Waits until the next request's first bytes, or the deadline.
    net::awaitable<bool> WaitForRequest(Steady::time_point deadline);
    net::awaitable<void> Answer(HttpServerResponse& res, unsigned version, bool keepAlive, bool headOnly,
                                const std::string& route, Steady::time_point started, bool& open);
    template <class Body>
    net::awaitable<bool> Write(http::response<Body>& out);
    // After an answer to a broken request: stop sending, then read and drop what the client is
    // still sending for a moment, so that it sees the answer rather than a reset.
    net::awaitable<void> LingeringClose();

    HttpService& service;
    // Refers to the service's own options, and the destructor uses its table, so the service must
    // outlive its sessions.
    const HttpServiceOptions& options;
    Stream stream;
    static constexpr size_t firstRead = 1024;
    beast::flat_buffer buffer;
    bool closing = false;
};

template <class Stream>
net::awaitable<bool> Session<Stream>::WaitForRequest(Steady::time_point deadline) {
    if (buffer.size() > 0) co_return true;  // a pipelined request is here already
    if constexpr (tls) {
        // The TLS layer may hold bytes of its own: let the read's deadline cover the wait.
        co_return !closing;
    } else {
        // The first bytes, into a small buffer: the one thing an idle connection holds.
        ConnectionTable::SetIdle(*this, true);
        // The deadline belongs to the stream: once it passes, the pending read completes with an
        // error and the wait answers false.
        Tcp().expires_at(deadline);
        auto [ec, n] = co_await Tcp().async_read_some(buffer.prepare(firstRead), as_tuple(use_awaitable));
        ConnectionTable::SetIdle(*this, false);
        if (ec || closing) co_return false;
        // Keeps the bytes just read at the front of the buffer, where the header parser finds them
        // first.
        buffer.commit(n);
        co_return true;
    }
}

template <class Stream>
net::awaitable<void> Session<Stream>::LingeringClose() {
    ErrorCode ignored;
    Socket().shutdown(tcp::socket::shutdown_send, ignored);
    // Set once, before the loop, so the draining as a whole lasts at most a second, however
    // steadily the client sends. The byte limit ends it earlier for a fast sender.
    Tcp().expires_after(std::chrono::seconds(1));
    char sink[4096];
    size_t dropped = 0;
    while (dropped < 256 * 1024) {
        auto [ec, n] = co_await Tcp().async_read_some(net::buffer(sink), as_tuple(use_awaitable));
        if (ec) break;
        dropped += n;
    }
}

template <class Stream>
template <class Body>
net::awaitable<bool> Session<Stream>::Write(http::response<Body>& out) {
    // Each piece under the idle deadline: a slow reader of a large file is served, a stalled
    // one is cut.
    http::response_serializer<Body> writer(out);
    while (!writer.is_done()) {
        Tcp().expires_after(std::chrono::milliseconds(options.idleTimeoutMs));
        auto [ec, n] = co_await http::async_write_some(stream, writer, as_tuple(use_awaitable));
        if (ec) co_return false;
    }
    co_return true;
}

template <class Stream>
net::awaitable<void> Session<Stream>::Answer(HttpServerResponse& res, unsigned version, bool keepAlive,
                                             bool headOnly, const std::string& route,
                                             Steady::time_point started, bool& open) {
    auto head = [&](auto& out) {
        if (!res.contentType.empty()) out.set(http::field::content_type, res.contentType);
        for (const auto& [k, v] : res.headers) out.insert(k, v);
        out.keep_alive(keepAlive && !closing);
    };
    service.Observe(route, res.status, std::chrono::duration<double>(Steady::now() - started).count());
    const auto status = static_cast<http::status>(res.status);
    bool sent = false;
    if (headOnly) {
        // The header a GET would get, with the length of the body it would carry.
        http::response<http::empty_body> out{status, version};
        head(out);
        if (!HasNoBody(res.status)) out.content_length(res.file ? res.file->length : res.body.size());
        sent = co_await Write(out);
        open = sent && out.keep_alive();
    } else if (res.file && !HasNoBody(res.status)) {
        http::response<FilePartBody> out{status, version};
        head(out);
        out.body() = res.file;
        out.prepare_payload();
        sent = co_await Write(out);
        open = sent && out.keep_alive();
    } else {
        http::response<http::string_body> out{status, version};
        head(out);
        if (!HasNoBody(res.status)) out.body() = std::move(res.body);
        out.prepare_payload();
        // A 204 or 304 carries no length (a 304 would claim the length of the body it stands for).
        if (HasNoBody(res.status)) out.erase(http::field::content_length);
        sent = co_await Write(out);
        open = sent && out.keep_alive();
    }
}

template <class Stream>
net::awaitable<void> Session<Stream>::Serve(Steady::time_point accepted) {
    service.Table().Add(*this);
    const auto headerTimeout = std::chrono::milliseconds(options.headerTimeoutMs);
    const auto idleTimeout = std::chrono::milliseconds(options.idleTimeoutMs);
    if constexpr (tls) {
        Tcp().expires_at(accepted + headerTimeout);
        auto [ec] = co_await stream.async_handshake(net::ssl::stream_base::server, as_tuple(use_awaitable));
        if (ec) co_return;
    }
    bool first = true;
    for (;;) {
        // The first request must arrive whole within the header timeout of the connection;
        // a later one may keep the client waiting up to the idle timeout before it begins.
        Steady::time_point waitUntil = first ? accepted + headerTimeout : Steady::now() + idleTimeout;
        if (!co_await WaitForRequest(waitUntil)) co_return;
        Steady::time_point headerDeadline = first ? accepted + headerTimeout : Steady::now() + headerTimeout;
        if (tls && !first) headerDeadline = Steady::now() + idleTimeout;

        std::optional<http::request_parser<http::string_body>> parser;
        parser.emplace();
        parser->header_limit(static_cast<uint32_t>(options.maxHeaderBytes));
        parser->body_limit(static_cast<uint64_t>(options.maxBodyBytes));
        Tcp().expires_at(headerDeadline);
        auto [headerError, headerBytes] =
            co_await http::async_read_header(stream, buffer, *parser, as_tuple(use_awaitable));
        (void)headerBytes;
        const auto started = Steady::now();

        HttpServerRequest req;
        HttpServerResponse res;
        const auto& head = parser->get();
        req.method = std::string(head.method_string());
        req.target = std::string(head.target());
        size_t q = req.target.find('?');
        req.path = req.target.substr(0, q);
        if (q != std::string::npos) req.query = req.target.substr(q + 1);
        // Read before any refusal, so that its answer too can name an allowed origin.
        for (const auto& f : head)
            req.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
        const HttpService::Route* route = nullptr;
        if (!req.method.empty()) route = service.Find(req);
        const std::string label = route ? route->pattern : "other";

        const CorsPolicy* cors = service.Cors();
        auto refuse = [&](int status) -> net::awaitable<void> {
            res = {};
            res.status = status;
            service.FillError(req, res);
            if (cors) cors->Decorate(req, res);
            bool open = false;
            co_await Answer(res, 11, false, false, label, started, open);
            co_await LingeringClose();
        };

        if (headerError) {
            if (IsParseError(headerError)) co_await refuse(StatusOf(headerError));
            co_return;
        }
        // Two lengths are two readings of one body: a proxy in front may pick the other one.
        if (head.count(http::field::content_length) > 1 ||
            head[http::field::content_length].find(',') != beast::string_view::npos) {
            co_await refuse(400);
            co_return;
        }

        if (!parser->is_done()) {
            if (beast::iequals(head[http::field::expect], "100-continue")) {
                http::response<http::empty_body> cont{http::status::continue_, head.version()};
                Tcp().expires_after(headerTimeout);
                auto [ec, n] = co_await http::async_write(stream, cont, as_tuple(use_awaitable));
                if (ec) co_return;
            }
            // The body under a minimum rate: slow senders are cut once the grace is over.
            const auto bodyStart = Steady::now();
            while (!parser->is_done()) {
                Tcp().expires_after(headerTimeout);
                auto [ec, n] =
                    co_await http::async_read_some(stream, buffer, *parser, as_tuple(use_awaitable));
                if (ec) {
                    if (IsParseError(ec)) co_await refuse(StatusOf(ec));
                    co_return;
                }
                const double elapsed = std::chrono::duration<double>(Steady::now() - bodyStart).count();
                const double grace = options.headerTimeoutMs / 1000.0;
                const double received = static_cast<double>(parser->get().body().size());
                if (!parser->is_done() && elapsed > grace &&
                    received < options.minBodyBytesPerSecond * (elapsed - grace))
                    co_return;
            }
        }
        const unsigned version = head.version();
        const bool keepAlive = head.keep_alive();
        req.body = std::move(parser->get().body());
        parser.reset();
        // Nothing held between requests: the next one brings its own buffer.
        if (buffer.size() == 0) buffer.shrink_to_fit();

        const bool preflight = cors && CorsPolicy::IsPreflight(req);
        if (preflight) {
            cors->AnswerPreflight(req, res);
        } else if (!route) {
            res.status = 404;
            service.FillError(req, res);
        } else if (route->runs == HttpService::Runs::Inline) {
            service.Handle(*route, req, res);
        } else {
            bool ran = co_await RunOnPool(
                service.Pool(), [this, route, &req, &res] { service.Handle(*route, req, res); },
                use_awaitable);
            if (!ran) {
                res = {};
                res.status = 503;
                res.SetHeader("Retry-After", std::to_string(options.retryAfterSeconds));
                service.FillError(req, res);
            }
        }
        if (cors && !preflight) cors->Decorate(req, res);
        bool open = false;
        co_await Answer(res, version, keepAlive, req.method == "HEAD", label, started, open);
        if (!open || closing) {
            ErrorCode ignored;
            Socket().shutdown(tcp::socket::shutdown_send, ignored);
            co_return;
        }
        first = false;
    }
}

}  // namespace

void HttpConnection::Start(HttpService& service, tcp::socket socket, net::ssl::context* tls,
                           Steady::time_point accepted) {
    auto ex = socket.get_executor();
    if (tls) {
        using S = Session<beast::ssl_stream<beast::tcp_stream>>;
        net::co_spawn(ex, S::Run(std::make_shared<S>(service, std::move(socket), *tls), accepted),
                      net::detached);
    } else {
        using S = Session<beast::tcp_stream>;
        net::co_spawn(ex, S::Run(std::make_shared<S>(service, std::move(socket)), accepted), net::detached);
    }
}

}  // namespace bs
