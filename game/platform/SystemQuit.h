#pragma once
#include <functional>

namespace bs {

// Quits the game: the app installs its own quit; without one an SDL quit event is queued.
class SystemQuit {
public:
    static void Quit();
    static void SetHandler(std::function<void()> handler);
};

}  // namespace bs
