/*
 * Makes one blocking HTTP GET, plain or over TLS, and reports the outcome as a Result instead of
 * throwing network errors. Get splits the URL with Parse, then runs a coroutine on an io_context
 * of its own that resolves, connects, shakes hands when TLS is on, and hands the stream to
 * Exchange. Each step that fails writes out.error and ends the coroutine, so later steps can rely
 * on the earlier ones.
 */
#include "services/common/HttpFetch.h"

#include <openssl/ssl.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <optional>

namespace bs {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using net::as_tuple;
using net::use_awaitable;

// The parts of a base URL: host has no brackets even for IPv6, port is filled in by Parse when the
// URL gives none, and base is a path prefix without a closing slash.
struct Address {
    bool tls = false;
    std::string host;
    std::string port;
    std::string base;
};

// The scheme must be in lower case; nullopt for another scheme, an unclosed bracket or an empty
// host. The port is not checked to be a number here.
std::optional<Address> Parse(const std::string& url) {
    Address a;
    std::string rest;
    if (url.rfind("http://", 0) == 0)
        rest = url.substr(7);
    else if (url.rfind("https://", 0) == 0) {
        a.tls = true;
        rest = url.substr(8);
    } else {
        return std::nullopt;
    }
    // "host:8080/api/" splits at 9 into "host:8080" and "/api/", which the loop below trims to
    // "/api", so that a target starting with a slash joins without doubling it.
    size_t slash = rest.find('/');
    std::string hostPort = rest.substr(0, slash);
    a.base = slash == std::string::npos ? "" : rest.substr(slash);
    while (!a.base.empty() && a.base.back() == '/') a.base.pop_back();
    size_t colon = hostPort.rfind(':');
    // Tested before the plain colon case because an IPv6 address has colons of its own. In
    // "[::1]:8080" the bracket closes at 4, giving host "::1" and port "8080".
    if (!hostPort.empty() && hostPort[0] == '[') {  // [::1]:port
        size_t close = hostPort.find(']');
        if (close == std::string::npos) return std::nullopt;
        a.host = hostPort.substr(1, close - 1);
        if (close + 1 < hostPort.size() && hostPort[close + 1] == ':') a.port = hostPort.substr(close + 2);
    } else if (colon != std::string::npos) {
        a.host = hostPort.substr(0, colon);
        a.port = hostPort.substr(colon + 1);
    } else {
        a.host = hostPort;
    }
    // Also reached by "host:", whose port text is empty.
    if (a.port.empty()) a.port = a.tls ? "443" : "80";
    if (a.host.empty()) return std::nullopt;
    return a;
}

// Works on both stream types. The stream must already be connected, with its handshake done and
// its deadline set, since no expiry is set here. On failure only out.error is written.
template <class Stream>
net::awaitable<void> Exchange(Stream& stream, const Address& a, const std::string& target,
                              HttpFetch::Result& out) {
    http::request<http::empty_body> req{http::verb::get, a.base + target, 11};
    req.set(http::field::host, a.host);
    req.set(http::field::accept, "application/json");
    // The connection serves a single request, so the server is told not to hold it open.
    req.keep_alive(false);
    auto [we, wn] = co_await http::async_write(stream, req, as_tuple(use_awaitable));
    if (we) {
        out.error = "sending the request failed: " + we.message();
        co_return;
    }
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // A body above 1 MiB makes the read fail, so the caller gets an error and not a cut text.
    parser.body_limit(1024 * 1024);
    auto [re, rn] = co_await http::async_read(stream, buffer, parser, as_tuple(use_awaitable));
    if (re) {
        out.error = "reading the answer failed: " + re.message();
        co_return;
    }
    // Whatever status the server sent counts as an answer: a 404 or a redirect lands here with
    // out.error untouched.
    out.status = parser.get().result_int();
    out.body = std::move(parser.get().body());
}

}  // namespace

HttpFetch::Result HttpFetch::Get(const std::string& url, const std::string& target,
                                 std::chrono::milliseconds timeout) {
    Result out;
    auto address = Parse(url);
    if (!address) {
        out.error = "not an http:// or https:// address: " + url;
        return out;
    }
    // Private to this call: the coroutine refers to the locals of Get, which stay alive because
    // run() below returns before they go.
    net::io_context ioc;
    std::optional<net::ssl::context> tls;
    if (address->tls) {
        tls.emplace(net::ssl::context::tls_client);
        tls->set_default_verify_paths();
        // The handshake fails unless the server's certificate chains to a root from the system's
        // default paths.
        tls->set_verify_mode(net::ssl::verify_peer);
    }
    net::co_spawn(
        ioc,
        [&]() -> net::awaitable<void> {
            // Fixed once, before resolving, so that connect, handshake, write and read share one
            // time budget and do not get a fresh one each.
            const auto deadline = std::chrono::steady_clock::now() + timeout;
            tcp::resolver resolver(ioc);
            auto [ec, endpoints] =
                co_await resolver.async_resolve(address->host, address->port, as_tuple(use_awaitable));
            if (ec) {
                out.error = "cannot resolve " + address->host + ": " + ec.message();
                co_return;
            }
            beast::tcp_stream tcpStream(ioc);
            tcpStream.expires_at(deadline);
            if (!address->tls) {
                auto [ce, ep] = co_await tcpStream.async_connect(endpoints, as_tuple(use_awaitable));
                if (ce) {
                    out.error =
                        "cannot connect to " + address->host + ":" + address->port + ": " + ce.message();
                    co_return;
                }
                co_await Exchange(tcpStream, *address, target, out);
                co_return;
            }
            beast::ssl_stream<beast::tcp_stream> stream(std::move(tcpStream), *tls);
            // The socket has moved into the TLS stream, so from here the deadline and the connect
            // go through its lowest layer.
            beast::get_lowest_layer(stream).expires_at(deadline);
            auto [ce, ep] =
                co_await beast::get_lowest_layer(stream).async_connect(endpoints, as_tuple(use_awaitable));
            if (ce) {
                out.error = "cannot connect to " + address->host + ":" + address->port + ": " + ce.message();
                co_return;
            }
            // The name for the server's choice of certificate, and the name the certificate must carry.
            SSL_set_tlsext_host_name(stream.native_handle(), address->host.c_str());
            stream.set_verify_callback(net::ssl::host_name_verification(address->host));
            auto [he] =
                co_await stream.async_handshake(net::ssl::stream_base::client, as_tuple(use_awaitable));
            if (he) {
                out.error = "the TLS handshake with " + address->host + " failed: " + he.message();
                co_return;
            }
            co_await Exchange(stream, *address, target, out);
        },
        [&](std::exception_ptr e) {
            // A null pointer means the coroutine ended normally, having already filled in out.
            if (!e) return;
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                // Drops a status that may have been set before the throw, so an error is not
                // paired with it.
                out.status = 0;
                out.error = x.what();
            }
        });
    ioc.run();
    return out;
}

}  // namespace bs
