#include "menu/MenuLinks.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "platform/Browser.h"
#include "platform/SystemQuit.h"

namespace bs {

void MenuLinks::Open(Engine& engine, const std::string& url) {
    (void)engine;
    if (url.empty()) {
        Log::Warn("no address is set for this link");
        return;
    }
    std::string error;
    if (!Browser::Open(url, error)) Log::Warn("cannot open {}: {}", url, error);
}

void MenuLinks::Quit(Engine& engine) {
    (void)engine;
    SystemQuit::Quit();
}

}  // namespace bs
