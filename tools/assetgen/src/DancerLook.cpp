/*
 * Converts the "look" object of a dancer into a DancerLook, stopping at the first member that is
 * missing or wrong. ColorMember and EnumMember do the checks and put the member's name in the
 * message, and FromJson calls them in a fixed order.
 */
#include "DancerLook.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace bs {

namespace {

// IsHex is asked first so that a bad colour is reported with its member name and not by the
// exception of Color::Hex.
Color ColorMember(const nlohmann::json& look, const char* key) {
    if (!look.contains(key) || !look[key].is_string() || !Color::IsHex(look[key].get<std::string>()))
        throw std::invalid_argument(std::string("look.") + key + " must be a \"#RRGGBB\" colour");
    return Color::Hex(look[key].get<std::string>());
}

// The position of the matching name is cast straight to the enum, so "long" at index 2 becomes
// Hair::Long.
template <class E, size_t N>
E EnumMember(const nlohmann::json& look, const char* key, const char* const (&names)[N]) {
    if (look.contains(key) && look[key].is_string()) {
        const std::string v = look[key].get<std::string>();
        for (size_t i = 0; i < N; ++i)
            if (v == names[i]) return static_cast<E>(i);
    }
    std::string all;
    for (size_t i = 0; i < N; ++i) all += (i ? "|" : "") + std::string(names[i]);
    throw std::invalid_argument(std::string("look.") + key + " must be one of " + all);
}

// Both lists must keep the order of their enums in DancerLook.h.
constexpr const char* kHair[] = {"bob", "spiky", "long", "afro", "ponytail", "buzz"};
constexpr const char* kAccessories[] = {"cap", "headphones", "shades", "scarf", "visor", "bow"};

}  // namespace

DancerLook DancerLook::FromJson(const nlohmann::json& look) {
    if (!look.is_object()) throw std::invalid_argument("look must be an object");
    DancerLook d;
    d.skin = ColorMember(look, "skin");
    d.hair = ColorMember(look, "hair");
    d.top = ColorMember(look, "top");
    d.bottom = ColorMember(look, "bottom");
    d.shoes = ColorMember(look, "shoes");
    d.accent = ColorMember(look, "accent");
    d.hairStyle = EnumMember<Hair>(look, "hairStyle", kHair);
    d.accessory = EnumMember<Accessory>(look, "accessory", kAccessories);
    if (!look.contains("build") || !look["build"].is_number())
        throw std::invalid_argument("look.build must be a number");
    d.build = look["build"].get<float>();
    // The limits are 0.005 wider than the message says, so rounding to float cannot reject 0.9 or
    // 1.1 themselves.
    if (d.build < 0.895f || d.build > 1.105f) throw std::invalid_argument("look.build must lie in 0.9..1.1");
    return d;
}

}  // namespace bs
