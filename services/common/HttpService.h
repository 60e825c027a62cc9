#pragma once
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace bs {

struct HttpServiceOptions {
    std::string host = "127.0.0.1";
    int port = 0;                 // 0 picks a free port
    int threads = 16;
    size_t maxBodyBytes = 64 * 1024;
    std::string tlsCert;          // HTTPS when both are set
    std::string tlsKey;
};

// One HTTP listener on its own thread (cpp-httplib). Routes are added to Server() before
// Start(); Start() binds, so Url() is known once it returns.
class HttpService {
public:
    explicit HttpService(const HttpServiceOptions& options);
    ~HttpService();

    httplib::Server& Server() { return *server; }
    void Start();   // throws std::runtime_error when the address cannot be bound
    void Stop();

    int Port() const { return port; }
    std::string Url() const;

private:
    HttpServiceOptions options;
    std::unique_ptr<httplib::Server> server;
    int port = 0;
    int listenFd = -1;
    std::thread thread;
};

}  // namespace bs
