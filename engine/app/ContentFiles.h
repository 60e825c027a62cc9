#pragma once
#include <cstddef>
#include <memory>
#include <string>

namespace bs {

// Content a page fetches when it is first needed (a track's music) instead of before the game
// starts; on the desktop every file is on disk and present at once.
class ContentFiles {
public:
    // A fetch on its way; read each frame by whoever waits (the loading screen).
    struct Fetch {
        bool done = false;
        std::string error;  // empty when the file arrived
        size_t received = 0, total = 0;
        float Progress() const {
            return total ? static_cast<float>(received) / static_cast<float>(total) : 0.0f;
        }
    };

    // Whether name (relative to the content folder) is left to be fetched later: it may be missing
    // from the folder until then.
    static bool Deferred(const std::string& name);
    // Whether name can be opened now.
    static bool Present(const std::string& name);
    // Brings name into the content folder; done at once when it is present already.
    static std::shared_ptr<Fetch> Bring(const std::string& name);
};

}  // namespace bs
