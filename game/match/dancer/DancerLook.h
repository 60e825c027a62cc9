#pragma once
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace bs {

class JsonNode;

// How a dancer is dressed: the "look" member of its entry in characters.json, the same record
// the portraits were painted from (schema in tools/assetgen/README.md). Reading is tolerant: a
// member that is missing or malformed keeps the default below, so a catalog edited by hand
// still puts a dancer on the stage.
struct DancerLook {
    enum class Hair { Bob, Spiky, Long, Afro, Ponytail, Buzz };
    enum class Accessory { None, Cap, Headphones, Shades, Scarf, Visor, Bow };

    Color skin = Color::Hex(0xF2C7A5);
    Color hair = Color::Hex(0x2A1A12);
    Color top = Color::Hex(0x2BD2FF);
    Color bottom = Color::Hex(0x1E1B4B);
    Color shoes = Color::Hex(0xFFFFFF);
    Color accent = Color::Hex(0xFFD23F);
    Hair hairStyle = Hair::Bob;
    Accessory accessory = Accessory::None;
    float build = 1.0f;  // 0.9 slim .. 1.1 broad: the shoulder width

    static constexpr float minBuild = 0.9f;
    static constexpr float maxBuild = 1.1f;

    static DancerLook FromJson(const JsonNode& look);
    // The look of the catalog entry with that id in a catalog text ({"list":[...]}); the
    // defaults when the entry or its look is absent.
    static DancerLook FromCatalog(std::string_view catalogText, std::string_view id);

    // "#RRGGBB" (or "RRGGBB"); false, leaving out alone, for anything else.
    static bool ParseHex(std::string_view text, Color& out);
    static bool ParseHair(std::string_view text, Hair& out);
    static bool ParseAccessory(std::string_view text, Accessory& out);
};

}  // namespace bs
