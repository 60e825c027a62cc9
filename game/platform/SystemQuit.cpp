/*
 * Keeps one process-wide quit handler in a function-local static, built on first use; setting an
 * empty function brings back the SDL event as the way out.
 */
#include "platform/SystemQuit.h"

#include <SDL.h>

#include "engine/core/Log.h"

namespace bs {

namespace {
std::function<void()>& Handler() {
    static std::function<void()> handler;
    return handler;
}
}  // namespace

void SystemQuit::Quit() {
    Log::Info("quitting");
    if (Handler()) {
        Handler()();
        return;
    }
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

void SystemQuit::SetHandler(std::function<void()> handler) {
    Handler() = std::move(handler);
}

}  // namespace bs
