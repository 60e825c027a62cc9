#pragma once
#include <string_view>

namespace bs {

// Straight (not premultiplied) RGBA, each 0..1.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    // "#RRGGBB" or "#RRGGBBAA"; throws std::invalid_argument on anything else.
    static Color Hex(std::string_view hex, float alpha = 1.0f);
    static bool IsHex(std::string_view hex);

    Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    // Linear mix towards other by t (0 = this, 1 = other), alpha included.
    Color Mix(const Color& other, float t) const {
        return {r + (other.r - r) * t, g + (other.g - g) * t, b + (other.b - b) * t, a + (other.a - a) * t};
    }
    Color Lighter(float t) const { return Mix(Color{1, 1, 1, a}, t); }
    Color Darker(float t) const { return Mix(Color{0, 0, 0, a}, t); }
};

}  // namespace bs
