#include <SDL_keyboard.h>

#include "engine/app/Page.h"

namespace bs {

// A desktop window is sized by the window system and reads its own keyboard.
void Page::FollowSize(SDL_Renderer*) {}
void Page::WantKeyboard(bool) {}
bool Page::ScreenKeyboard() {
    return SDL_HasScreenKeyboardSupport() == SDL_TRUE;
}
void Page::SetFullscreenKeys(const std::vector<std::string>&) {}
bool Page::TogglesFullscreen() {
    return false;
}
std::string Page::Typed() {
    return {};
}
double Page::AudioOutputLatency() {
    return -1;
}

}  // namespace bs
