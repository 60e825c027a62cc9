#pragma once
#include <string>

namespace bs {

class Engine;

// The menu's ways out of the game: an address (the studio's page and post, the promoted games'
// store pages) opened in the system's browser or store, and quitting.
class MenuLinks {
public:
    // A link without an address, or one the system cannot open, tells the player in the popup.
    static void Open(Engine& engine, const std::string& url);
    static constexpr const char* noAddressText = "This link has no address yet (see the links settings)";
    static void Quit(Engine& engine);
};

}  // namespace bs
