#pragma once
#include <set>
#include <string>
#include <vector>

#include "services/common/HttpServerRequest.h"

namespace bs {

// Which other origins (web pages served elsewhere) may call an HTTP service from a browser, and
// the headers that tell the browser so. Only the listed origins get any: there is no wildcard,
// and no credentials are allowed (the API carries its ticket in Authorization, not in cookies).
class CorsPolicy {
public:
    CorsPolicy() = default;
    // origins: "scheme://host[:port]" each; throws std::runtime_error naming one that is not.
    CorsPolicy(const std::vector<std::string>& origins, std::string allowMethods, std::string allowHeaders,
               int maxAgeSeconds = 600);

    bool Empty() const { return allowed.empty(); }
    bool Allows(const std::string& origin) const;
    const std::set<std::string>& Origins() const { return allowed; }

    // An OPTIONS request with an Origin and Access-Control-Request-Method.
    static bool IsPreflight(const HttpServerRequest& req);
    // The preflight's answer: 204 with the allowed methods and headers for a listed origin, 403
    // without any CORS header for another.
    void AnswerPreflight(const HttpServerRequest& req, HttpServerResponse& res) const;
    // Any other answer: Access-Control-Allow-Origin and Vary: Origin when the request's origin is
    // listed, nothing otherwise.
    void Decorate(const HttpServerRequest& req, HttpServerResponse& res) const;

private:
    std::set<std::string> allowed;  // in WebOrigin::Text form
    std::string methods;
    std::string headers;
    int maxAge = 600;
};

}  // namespace bs
