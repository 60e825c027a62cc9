#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace bs {

// An http or https URL split at its origin: what a browser's Origin header names, what CORS and a
// login's redirect are checked against. Parsing is strict on purpose: a user part
// ("http://a@b/"), a backslash, a space or a control character anywhere makes it no URL at all,
// since browsers and servers read such URLs differently and the difference is how a check is
// slipped past.
struct WebOrigin {
    std::string scheme;  // "http" or "https", lower case
    std::string host;    // lower case; an IPv6 address in brackets
    int port = 0;        // 0: the scheme's default port
    std::string path;    // from the first '/' up to '?' or '#'; may be empty
    std::string query;   // after '?', up to '#'
    bool hasQuery = false;
    bool hasFragment = false;

    static std::optional<WebOrigin> Parse(std::string_view url);
    // "https://host" or "http://host:port" (the default port left out, as browsers send it).
    std::string Text() const;
    // 127.0.0.1 (any of 127/8), localhost or [::1].
    bool IsLoopback() const;
};

}  // namespace bs
