/*
 * Fits the reference canvas into the window at one uniform scale and centres it; both conversions
 * share that scale and offset.
 */
#include "engine/ui/Screen.h"

#include <algorithm>

namespace bs {

void Screen::SetWindowSize(int widthPixels, int heightPixels) {
    // At least one pixel keeps CanvasScale above zero, since WindowToCanvas divides by it.
    width = std::max(1, widthPixels);
    height = std::max(1, heightPixels);
}

int Screen::Width() {
    return width;
}
int Screen::Height() {
    return height;
}

float Screen::CanvasScale() {
    return std::min(width / kCanvasWidth, height / kCanvasHeight);
}

Vec2 Screen::CanvasOffset() {
    const float s = CanvasScale();
    return {(width - kCanvasWidth * s) * 0.5f, (height - kCanvasHeight * s) * 0.5f};
}

Vec2 Screen::WindowToCanvas(Vec2 p) {
    const float s = CanvasScale();
    return (p - CanvasOffset()) * (1.0f / s);
}

Vec2 Screen::CanvasToWindow(Vec2 p) {
    return p * CanvasScale() + CanvasOffset();
}

}  // namespace bs
