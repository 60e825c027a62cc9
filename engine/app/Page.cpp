/*
 * Works out the canvas's drawing buffer size and turns typed text into input events, without
 * calling the browser.
 */
#include "engine/app/Page.h"

#include <algorithm>
#include <cmath>

#include "engine/input/InputSystem.h"

namespace bs {

void Page::DrawingSize(double cssWidth, double cssHeight, double pixelRatio, int& width, int& height) {
    // Zoomed out a CSS pixel is less than a device pixel: the buffer shrinks with it.
    const double ratio =
        std::isfinite(pixelRatio) && pixelRatio > 0 ? std::min(pixelRatio, maxPixelRatio) : 1.0;
    auto pixels = [&](double css) {
        // At ratio 2.5, 360 CSS pixels become 900; a width of 0 still gives 1.
        return std::isfinite(css) ? std::max(1, static_cast<int>(std::lround(css * ratio))) : 1;
    };
    width = pixels(cssWidth);
    height = pixels(cssHeight);
}

void Page::Deliver(std::string_view typed, InputSystem& input, double timestamp) {
    while (!typed.empty()) {
        // "ab\rc" goes out as text "ab", Return, text "c"; a key at the front queues no empty
        // text.
        const size_t key = typed.find_first_of("\b\r");
        if (key != 0) {
            input.QueueTextInput(typed.substr(0, key), timestamp);
            if (key == std::string_view::npos) return;
        }
        input.QueueKeyDown(typed[key] == '\b' ? "Backspace" : "Return", timestamp);
        typed.remove_prefix(key + 1);
    }
}

}  // namespace bs
