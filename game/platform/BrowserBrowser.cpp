#include "platform/Browser.h"

#include <emscripten.h>

namespace bs {

bool Browser::OpenWithSystem(const std::string& url, std::string& error, std::shared_ptr<Launch>*) {
    // Only web addresses: a javascript: or data: address must not run in the game's page.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        error = "only web addresses can be opened: " + url;
        return false;
    }
    // The opener is cut so the new page cannot reach the game's. A click's frame still counts as
    // the player's gesture, so pop-up blockers let the tab open.
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener,noreferrer"); }, url.c_str());
    return true;
}

}  // namespace bs
