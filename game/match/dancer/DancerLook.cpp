/*
 * Turns a character's JSON look, or a whole catalog text plus an id, into a DancerLook.
 * FromCatalog finds the entry and hands its look to FromJson, which starts from the default values
 * and overwrites one member at a time. The Parse functions write their result only on success, so
 * a bad value leaves the default in place.
 */
#include "match/dancer/DancerLook.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "engine/core/Json.h"

namespace bs {

namespace {

// Names are matched exactly, including case. A new style needs a row here as well as its enum
// value, or a catalog cannot select it.
constexpr std::array<std::pair<std::string_view, DancerLook::Hair>, 6> kHair{{
    {"bob", DancerLook::Hair::Bob},
    {"spiky", DancerLook::Hair::Spiky},
    {"long", DancerLook::Hair::Long},
    {"afro", DancerLook::Hair::Afro},
    {"ponytail", DancerLook::Hair::Ponytail},
    {"buzz", DancerLook::Hair::Buzz},
}};

constexpr std::array<std::pair<std::string_view, DancerLook::Accessory>, 7> kAccessories{{
    {"none", DancerLook::Accessory::None},
    {"cap", DancerLook::Accessory::Cap},
    {"headphones", DancerLook::Accessory::Headphones},
    {"shades", DancerLook::Accessory::Shades},
    {"scarf", DancerLook::Accessory::Scarf},
    {"visor", DancerLook::Accessory::Visor},
    {"bow", DancerLook::Accessory::Bow},
}};

// Gives 0 to 15, or -1 for a character that is not a hex digit, which makes ParseHex give up.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool DancerLook::ParseHex(std::string_view text, Color& out) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6) return false;
    uint32_t rgb = 0;
    for (char c : text) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        // Each digit pushes the earlier ones up four bits, so "FFD23F" ends as 0xFFD23F.
        rgb = (rgb << 4) | static_cast<uint32_t>(d);
    }
    out = Color::Hex(rgb);
    return true;
}

bool DancerLook::ParseHair(std::string_view text, Hair& out) {
    for (const auto& [name, value] : kHair)
        if (name == text) {
            out = value;
            return true;
        }
    return false;
}

bool DancerLook::ParseAccessory(std::string_view text, Accessory& out) {
    for (const auto& [name, value] : kAccessories)
        if (name == text) {
            out = value;
            return true;
        }
    return false;
}

namespace {

// The result of ParseHex is ignored on purpose: on failure out still holds the default that
// FromJson put there.
void ReadColor(const JsonNode& look, std::string_view key, Color& out) {
    const JsonNode v = look[key];
    if (v.IsString()) DancerLook::ParseHex(v.AsText(), out);
}

}  // namespace

DancerLook DancerLook::FromJson(const JsonNode& look) {
    DancerLook d;
    if (!look.IsObject()) return d;
    ReadColor(look, "skin", d.skin);
    ReadColor(look, "hair", d.hair);
    ReadColor(look, "top", d.top);
    ReadColor(look, "bottom", d.bottom);
    ReadColor(look, "shoes", d.shoes);
    ReadColor(look, "accent", d.accent);
    if (look["hairStyle"].IsString()) ParseHair(look["hairStyle"].AsText(), d.hairStyle);
    if (look["accessory"].IsString()) ParseAccessory(look["accessory"].AsText(), d.accessory);
    if (look["build"].IsNumber()) {
        // The reader gives text for numbers; a build outside the range is clamped rather than
        // dropped, so a slightly off value still reads as slim or broad.
        const std::string text = look["build"].AsText();
        char* end = nullptr;
        const float b = std::strtof(text.c_str(), &end);
        // When strtof reads no number, end stays at the start of the text and the default build is
        // kept. A build of 1.3 becomes 1.1.
        if (end != text.c_str()) d.build = std::clamp(b, minBuild, maxBuild);
    }
    return d;
}

DancerLook DancerLook::FromCatalog(std::string_view catalogText, std::string_view id) {
    const JsonNode doc = JsonNode::Parse(catalogText);
    const JsonNode list = doc["list"];
    // The first entry with a matching id wins.
    for (int i = 0; i < list.Count(); ++i)
        if (list[static_cast<size_t>(i)]["id"].AsText() == id)
            return FromJson(list[static_cast<size_t>(i)]["look"]);
    return {};
}

}  // namespace bs
