#include "services/common/HttpService.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <stdexcept>

namespace bs {

HttpService::HttpService(const HttpServiceOptions& o) : options(o) {
    if (!options.tlsCert.empty()) {
        auto ssl = std::make_unique<httplib::SSLServer>(options.tlsCert.c_str(), options.tlsKey.c_str());
        if (!ssl->is_valid())
            throw std::runtime_error("cannot load the TLS certificate " + options.tlsCert + " and its key");
        server = std::move(ssl);
    } else {
        server = std::make_unique<httplib::Server>();
    }
    int threads = std::max(options.threads, 1);
    server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    server->set_payload_max_length(options.maxBodyBytes);
    // Answers go out as headers and body in separate writes; without this, Nagle's algorithm
    // and the peer's delayed acknowledgement hold every answer back by tens of milliseconds.
    server->set_tcp_nodelay(true);
    server->set_keep_alive_max_count(1000000);
    server->set_keep_alive_timeout(10);
    server->set_read_timeout(30);
    // The library listens with a backlog of 5; remember the socket to widen it after binding.
    server->set_socket_options([this](int fd) {
        listenFd = fd;
        httplib::default_socket_options(fd);
    });
}

HttpService::~HttpService() { Stop(); }

void HttpService::Start() {
    port = options.port == 0 ? server->bind_to_any_port(options.host)
                             : (server->bind_to_port(options.host, options.port) ? options.port : -1);
    if (port <= 0)
        throw std::runtime_error("cannot listen on " + options.host + ":" + std::to_string(options.port));
    // Linux lets listen() be called again on a bound socket to change its backlog, so hundreds
    // of clients connecting at once are not turned away.
    if (listenFd >= 0) ::listen(listenFd, 4096);
    thread = std::thread([this] { server->listen_after_bind(); });
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HttpService::Stop() {
    if (thread.joinable()) {
        server->stop();
        thread.join();
    }
}

std::string HttpService::Url() const {
    std::string host = options.host;
    if (host == "0.0.0.0") host = "127.0.0.1";
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return std::string(options.tlsCert.empty() ? "http" : "https") + "://" + host + ":" + std::to_string(port);
}

}  // namespace bs
