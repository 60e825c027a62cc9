#pragma once
#include <string>

namespace bs {

// One generated file, by its path relative to the content directory.
struct ManifestEntry {
    std::string path;
    std::string kind;           // catalog, text, music, sfx, picture, skin
    int width = 0, height = 0;  // pictures
    long frames = 0;            // music and effects
};

}  // namespace bs
