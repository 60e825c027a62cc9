/*
 * Splits an http or https URL into scheme, host, port, path and query, and refuses what it cannot
 * read strictly. Parse puts the scheme and host in lower case and drops default ports, and both
 * Text and IsLoopback rely on that form.
 */
#include "services/common/WebOrigin.h"

#include <algorithm>
#include <cctype>

#include "services/common/UrlText.h"

namespace bs {

namespace {

bool IsHostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
}

}  // namespace

std::optional<WebOrigin> WebOrigin::Parse(std::string_view url) {
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\\' || c == 0x7f) return std::nullopt;
    size_t colon = url.find("://");
    if (colon == std::string_view::npos) return std::nullopt;
    WebOrigin o;
    o.scheme = UrlText::Lower(url.substr(0, colon));
    if (o.scheme != "http" && o.scheme != "https") return std::nullopt;
    std::string_view rest = url.substr(colon + 3);
    size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;

    std::string_view port;
    // An IPv6 address has colons of its own, so the brackets must be matched before a port is
    // looked for.
    if (authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view inside = authority.substr(1, close - 1);
        if (inside.empty() || !std::all_of(inside.begin(), inside.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
            }))
            return std::nullopt;
        // The brackets stay in the host: Text can then append a port directly, and IsLoopback
        // compares with "[::1]".
        o.host = UrlText::Lower(authority.substr(0, close + 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port = after.substr(1);
            if (port.empty()) return std::nullopt;
        }
    } else {
        size_t c = authority.find(':');
        std::string_view host = authority.substr(0, c);
        if (c != std::string_view::npos) {
            port = authority.substr(c + 1);
            if (port.empty()) return std::nullopt;
        }
        if (host.empty() || host.front() == '.' || host.front() == '-' ||
            !std::all_of(host.begin(), host.end(), IsHostChar))
            return std::nullopt;
        o.host = UrlText::Lower(host);
    }
    if (!port.empty()) {
        // Five digits at most keep stoi from overflowing. The range check below then refuses 0
        // and, say, 70000.
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            return std::nullopt;
        o.port = std::stoi(std::string(port));
        if (o.port < 1 || o.port > 65535) return std::nullopt;
        if ((o.scheme == "http" && o.port == 80) || (o.scheme == "https" && o.port == 443)) o.port = 0;
    }

    // The fragment is cut off before the query is sought, since a '?' after '#' belongs to the
    // fragment: "/a#b?c" has path "/a" and no query.
    size_t hash = rest.find('#');
    o.hasFragment = hash != std::string_view::npos;
    rest = rest.substr(0, hash);
    size_t q = rest.find('?');
    o.hasQuery = q != std::string_view::npos;
    o.path = std::string(rest.substr(0, q));
    if (o.hasQuery) o.query = std::string(rest.substr(q + 1));
    return o;
}

// Leaves out path and query, and names the port only when it is not the default.
std::string WebOrigin::Text() const {
    std::string out = scheme + "://" + host;
    if (port != 0) out += ":" + std::to_string(port);
    return out;
}

bool WebOrigin::IsLoopback() const {
    if (host == "localhost" || host == "[::1]") return true;
    // Only a dotted address of 127/8, never a name that begins with it (127.0.0.1.example.com).
    if (host.rfind("127.", 0) != 0) return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.')
            ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return dots == 3;
}

}  // namespace bs
