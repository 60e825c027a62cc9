/*
 * Encodes and decodes URL text byte by byte, with no view on the character set. ParseForm splits
 * its input first and then decodes each piece through Decode.
 */
#include "services/common/UrlText.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace bs {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string UrlText::Encode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // Unsigned, so that bytes from 0x80 up format as two hex digits: "é" in UTF-8 gives %C3%A9.
    for (unsigned char c : s) {
        bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved)
            out += static_cast<char>(c);
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

std::string UrlText::Decode(std::string_view s, bool plusIsSpace) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        // Both digits must lie inside the text, so a "%4" at the end is copied as it is.
        if (c == '%' && i + 2 < s.size()) {
            int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                // Skips the digits, so decoded output is not read again: "%252F" gives "%2F", not
                // "/".
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

std::map<std::string, std::string> UrlText::ParseForm(std::string_view s) {
    std::map<std::string, std::string> out;
    size_t start = 0;
    while (start <= s.size()) {
        size_t amp = s.find('&', start);
        std::string_view pair =
            s.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            // Decoded after the split, so that an escaped %26 or %3D stays part of the key or
            // value. Without '=' the whole pair is the key and the value is empty.
            std::string key = Decode(pair.substr(0, eq));
            std::string value = eq == std::string_view::npos ? "" : Decode(pair.substr(eq + 1));
            out.emplace(std::move(key), std::move(value));
        }
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
    return out;
}

std::string UrlText::Lower(std::string_view s) {
    std::string out(s);
    // Taken as unsigned char because tolower is undefined for negative values other than EOF.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace bs
