#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "DancerLook.h"

namespace bs {

// The catalog texts of content/ as the generator needs them: which clip to render for each
// track and which figure to draw for each dancer.
class ContentCatalog {
public:
    struct Track {
        std::string title, singer, time, difficulty, style;
        int bars = 0;
    };
    struct Dancer {
        std::string name, id;
        bool owned = false;
        DancerLook look;
    };

    // Reads characters.json and tracks.json; throws std::runtime_error naming the file and
    // the entry that is wrong.
    static ContentCatalog Load(const std::filesystem::path& dir);

    // A length in bars as the "m:ss" text the catalog shows.
    static std::string ClipTime(int bars);

    std::vector<Track> tracks;
    std::vector<Dancer> dancers;
};

}  // namespace bs
