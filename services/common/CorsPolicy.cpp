/*
 * Keeps a set of allowed web origins and writes the CORS headers of answers from it. The
 * constructor checks and fills the set, and the methods after it only read. HttpConnection sends a
 * preflight to AnswerPreflight alone and passes its other answers through Decorate, so one answer
 * never gets both.
 */
#include "services/common/CorsPolicy.h"

#include <stdexcept>

#include "services/common/WebOrigin.h"

namespace bs {

CorsPolicy::CorsPolicy(const std::vector<std::string>& origins, std::string allowMethods,
                       std::string allowHeaders, int maxAgeSeconds)
    : methods(std::move(allowMethods)), headers(std::move(allowHeaders)), maxAge(maxAgeSeconds) {
    for (std::string text : origins) {
        if (!text.empty() && text.back() == '/') text.pop_back();
        auto o = WebOrigin::Parse(text);
        if (!o || !o->path.empty() || o->hasQuery || o->hasFragment)
            throw std::runtime_error("web.origins: \"" + text +
                                     "\" is not an origin (scheme://host or scheme://host:port)");
        allowed.insert(o->Text());
    }
}

bool CorsPolicy::Allows(const std::string& origin) const {
    // Compared as the browser sends it: an origin in another spelling is not this one.
    return !origin.empty() && allowed.count(origin) > 0;
}

bool CorsPolicy::IsPreflight(const HttpServerRequest& req) {
    return req.method == "OPTIONS" && !req.Header("Origin").empty() &&
           !req.Header("Access-Control-Request-Method").empty();
}

void CorsPolicy::AnswerPreflight(const HttpServerRequest& req, HttpServerResponse& res) const {
    // A request without Origin gives an empty text here, which Allows turns down, so it gets the
    // 403 too.
    const std::string origin = req.Header("Origin");
    if (!Allows(origin)) {
        res.status = 403;
        res.SetContent("this origin may not call this server from a browser\n", "text/plain; charset=utf-8");
        return;
    }
    res.status = 204;
    res.SetHeader("Access-Control-Allow-Origin", origin);
    res.SetHeader("Access-Control-Allow-Methods", methods);
    res.SetHeader("Access-Control-Allow-Headers", headers);
    res.SetHeader("Access-Control-Max-Age", std::to_string(maxAge));
    // The answer names one origin, so a cache must keep a separate copy for each.
    res.SetHeader("Vary", "Origin");
}

void CorsPolicy::Decorate(const HttpServerRequest& req, HttpServerResponse& res) const {
    const std::string origin = req.Header("Origin");
    if (!Allows(origin)) return;
    res.SetHeader("Access-Control-Allow-Origin", origin);
    res.SetHeader("Vary", "Origin");
}

}  // namespace bs
