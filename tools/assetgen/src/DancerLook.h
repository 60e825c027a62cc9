#pragma once
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "Color.h"

namespace bs {

// How a dancer is drawn: the "look" member of a character catalog entry (schema in
// tools/assetgen/README.md). The portraits here and the stage figure share it.
struct DancerLook {
    enum class Hair { Bob, Spiky, Long, Afro, Ponytail, Buzz };
    enum class Accessory { Cap, Headphones, Shades, Scarf, Visor, Bow };

    Color skin, hair, top, bottom, shoes, accent;
    Hair hairStyle = Hair::Bob;
    Accessory accessory = Accessory::Cap;
    float build = 1.0f;  // 0.9 slim .. 1.1 broad

    // Throws std::invalid_argument naming the member that is missing or wrong.
    static DancerLook FromJson(const nlohmann::json& look);
};

}  // namespace bs
