#pragma once
#include <memory>
#include <mutex>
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

    bool Empty() const;
    bool Allows(const std::string& origin) const;
    // One more origin, while the service runs (social-dev learns the backend's address once the
    // backend listens); the copies of this policy see it too. False when origin is not one.
    bool Allow(const std::string& origin);
    // The listed origins, in the form browsers send them.
    std::vector<std::string> Origins() const;

    // An OPTIONS request with an Origin and Access-Control-Request-Method.
    static bool IsPreflight(const HttpServerRequest& req);
    // The preflight's answer: 204 with the allowed methods and headers for a listed origin, 403
    // without any CORS header for another.
    void AnswerPreflight(const HttpServerRequest& req, HttpServerResponse& res) const;
    // Any other answer: Access-Control-Allow-Origin and Vary: Origin when the request's origin is
    // listed, nothing otherwise.
    void Decorate(const HttpServerRequest& req, HttpServerResponse& res) const;

private:
    struct OriginSet {
        mutable std::mutex mutex;
        std::set<std::string> texts;  // in WebOrigin::Text form
    };
    std::shared_ptr<OriginSet> allowed = std::make_shared<OriginSet>();
    std::string methods;
    std::string headers;
    int maxAge = 600;
};

}  // namespace bs
