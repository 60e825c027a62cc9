#pragma once
#include <chrono>
#include <string>

namespace bs {

// One outgoing GET over HTTP or HTTPS (the certificate checked against the system's roots and
// the host name), blocking the calling thread: for calls the services make to others from a
// worker thread, such as the token inspection at the social network.
class HttpFetch {
public:
    struct Result {
        int status = 0;  // 0 when no answer came
        std::string body;
        std::string error;  // why no answer came, else empty
    };
    // url: "http://host:port/base"; target: the path and query to ask for under it.
    static Result Get(const std::string& url, const std::string& target, std::chrono::milliseconds timeout);
};

}  // namespace bs
