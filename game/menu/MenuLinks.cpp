#include "menu/MenuLinks.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "platform/Browser.h"
#include "platform/SystemQuit.h"
#include "startup/InfoS.h"

namespace bs {

void MenuLinks::Open(Engine& engine, const std::string& url) {
    (void)engine;
    // A press that opens nothing says so: the player would otherwise press again and again.
    if (url.empty()) {
        Log::Warn("no address is set for this link");
        if (InfoS::Instance) InfoS::Instance->DisplayInfo(noAddressText);
        return;
    }
    std::string error;
    if (!Browser::Open(url, error)) {
        Log::Warn("cannot open {}: {}", url, error);
        if (InfoS::Instance) InfoS::Instance->DisplayInfo("Cannot open the page " + url + ": " + error);
    }
}

void MenuLinks::Quit(Engine& engine) {
    (void)engine;
    SystemQuit::Quit();
}

}  // namespace bs
