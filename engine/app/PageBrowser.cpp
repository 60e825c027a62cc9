#include <SDL_render.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>

#include "engine/app/Page.h"
#include "engine/app/PixelRatioGovernor.h"
#include "engine/core/Log.h"

namespace bs {

void Page::FollowSize(SDL_Renderer* renderer) {
    // Called once a frame: the frames' pace decides how many pixels the page can afford.
    static PixelRatioGovernor governor(maxPixelRatio);
    static double last = 0;
    const double at = emscripten_get_now() / 1000.0;
    const double before = governor.Cap();
    const double cap = governor.Frame(last > 0 ? at - last : 0);
    last = at;
    if (cap < before)
        Log::Info("frames run long: the page draws at {:.1f} pixels a CSS pixel from now on", cap);
    double cssWidth = 0, cssHeight = 0;
    if (emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight) != EMSCRIPTEN_RESULT_SUCCESS)
        return;
    int width = 0, height = 0;
    DrawingSize(cssWidth, cssHeight, std::min(emscripten_get_device_pixel_ratio(), cap), width, height);
    int now = 0, nowHeight = 0;
    emscripten_get_canvas_element_size("#canvas", &now, &nowHeight);
    if (now == width && nowHeight == height) return;
    emscripten_set_canvas_element_size("#canvas", width, height);
    // SDL resets its viewport only on a window event it sent itself.
    if (renderer) SDL_RenderSetViewport(renderer, nullptr);
}

void Page::SetFullscreenKeys(const std::vector<std::string>& keyNames) {
    EM_ASM({ self.beatstageFullscreenKeys = []; });
    for (const std::string& name : keyNames)
        EM_ASM({ self.beatstageFullscreenKeys.push(UTF8ToString($0)); }, name.c_str());
}

bool Page::TogglesFullscreen() {
    return true;
}

bool Page::ScreenKeyboard() {
    // A device whose main pointer is a finger types on a keyboard drawn over the page.
    return EM_ASM_INT({ return self.matchMedia && matchMedia("(pointer: coarse)").matches ? 1 : 0; }) != 0;
}

void Page::WantKeyboard(bool on) {
    EM_ASM(
        {
            if (self.beatstageKeyboard) self.beatstageKeyboard($0 != 0);
        },
        on);
}

std::string Page::Typed() {
    // A frame's typing is a few characters; a paste longer than the buffer is cut there.
    char text[4096];
    const int bytes = EM_ASM_INT(
        {
            const typed = self.beatstageTyped ? self.beatstageTyped() : "";
            if (!typed) return 0;
            stringToUTF8(typed, $0, $1);
            return Math.min(lengthBytesUTF8(typed), $1 - 1);
        },
        text, static_cast<int>(sizeof text));
    return bytes > 0 ? std::string(text) : std::string();
}

double Page::AudioOutputLatency() {
    return EM_ASM_DOUBLE({
        const sdl = Module["SDL2"];
        const context = sdl && sdl.audioContext;
        if (!context || context.state != "running") return -1;
        return (context.baseLatency || 0) + (context.outputLatency || 0);
    });
}

}  // namespace bs
