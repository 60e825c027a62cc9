/*
 * Turns hex colour text into a Color of floats. Hex calls IsHex first, so the -1 that HexDigit
 * gives for a bad character never reaches the arithmetic.
 */
#include "Color.h"

#include <stdexcept>
#include <string>

namespace bs {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool Color::IsHex(std::string_view hex) {
    if ((hex.size() != 7 && hex.size() != 9) || hex[0] != '#') return false;
    for (size_t i = 1; i < hex.size(); ++i)
        if (HexDigit(hex[i]) < 0) return false;
    return true;
}

Color Color::Hex(std::string_view hex, float alpha) {
    if (!IsHex(hex)) throw std::invalid_argument("not a #RRGGBB colour: " + std::string(hex));
    // Two digits make one channel: "80" is 8 * 16 + 0 = 128, and 128 / 255 is about 0.502.
    auto byte = [&](size_t at) { return float(HexDigit(hex[at]) * 16 + HexDigit(hex[at + 1])) / 255.0f; };
    return {byte(1), byte(3), byte(5), hex.size() == 9 ? byte(7) : alpha};
}

}  // namespace bs
