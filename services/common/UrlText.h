#pragma once
#include <map>
#include <string>
#include <string_view>

namespace bs {

// Percent-encoding of URL parts and the key=value&... form of query strings and form bodies.
class UrlText {
public:
    // Every byte but the unreserved ones (letters, digits, - _ . ~) as %XX.
    static std::string Encode(std::string_view s);
    // %XX and, in forms, '+' as a space. A broken escape is kept as it stands.
    static std::string Decode(std::string_view s, bool plusIsSpace = true);
    // "a=1&b=x%20y" → {a: 1, b: "x y"}; the first of repeated keys wins.
    static std::map<std::string, std::string> ParseForm(std::string_view s);
    // ASCII letters in lower case: how schemes, hosts, header names and extensions compare.
    static std::string Lower(std::string_view s);
};

}  // namespace bs
