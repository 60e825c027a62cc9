#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "StyleRecipe.h"

namespace bs {

// The recipes of the game's music, by name; a track of the catalog names its style.
class StyleBook {
public:
    static const std::vector<std::string>& Names();
    // Throws std::out_of_range for an unknown name.
    static StyleRecipe Get(std::string_view name);
    static bool Has(std::string_view name);
};

}  // namespace bs
