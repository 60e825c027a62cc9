#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <chrono>

namespace bs {

class HttpService;

// Serves one accepted connection of an HttpService, request after request, until the client
// or a deadline ends it: a small coroutine that holds a buffer of 1 KiB while it waits.
class HttpConnection {
public:
    // tls: the server's context for HTTPS, null for plain HTTP.
    static void Start(HttpService& service, boost::asio::ip::tcp::socket socket,
                      boost::asio::ssl::context* tls, std::chrono::steady_clock::time_point accepted);
};

}  // namespace bs
